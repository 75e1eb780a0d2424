/*
 * Feeds hand-built JSON manifests to the release reader, passes what it read to the choice of a
 * platform entry, and checks how the installer kind is taken from a marker. The table tests
 * flatten each outcome to a string, so that successes and failures can share one list of expected
 * texts. The last test opens the running test program's own file and looks for the unfilled marker
 * slot in its bytes.
 */
#include "platform/program_file.hpp"
#include "update/installer_kind.hpp"
#include "update/release.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using nlohmann::json;
using quenlor::Failure;
using quenlor::update::PlatformEntry;
using quenlor::update::PlatformIdentity;
using quenlor::update::read_release;
using quenlor::update::RemoteRelease;

// The "ok " prefix keeps a version that was read apart from a failure message, so one expected
// string tells both which way the reading went and what it gave.
std::string reading_of(const json& manifest) {
  auto outcome = read_release(manifest);
  if (!outcome.ok()) return outcome.error().message;
  return "ok " + outcome.value().version.to_string();
}

TEST(ReadRelease, ReadsVersionsAndReportsEachMalformedMember) {
  const json flat = {{"url", "https://h/i.exe"}, {"signature", "c2ln"}};
  // Works on a copy of `flat`, so no case sees another's members. update() adds or overwrites,
  // which leaves url and signature in place beside the extra members.
  auto with = [&](json extra) {
    json m = flat;
    m.update(extra);
    return m;
  };
  // Every leading lowercase v is dropped, so "vv31.37.0-beta.1+7" reads as 31.37.0-beta.1+7, while
  // a capital V is refused. `name` serves when `version` is absent. 2026-02-29 has the right shape
  // but is no real day, since 2026 is not a leap year. An empty `platforms` object is enough to
  // make url and signature unnecessary.
  const std::pair<json, std::string> cases[] = {
      {with({{"version", "31.37.0"}}), "ok 31.37.0"},
      {with({{"version", "v31.37.0"}}), "ok 31.37.0"},
      {with({{"version", "vv31.37.0-beta.1+7"}}), "ok 31.37.0-beta.1+7"},
      {with({{"name", "v1.2.3"}}), "ok 1.2.3"},
      {with({{"version", "V1.2.3"}}), "invalid version \"V1.2.3\""},
      {with({{"version", "1.2"}}), "invalid version \"1.2\""},
      {flat, "missing field `version`"},
      {with({{"version", 31}}), "invalid type for `version`: a number, expected a string"},
      {with({{"version", "1.0.0"}, {"notes", 5}}), "invalid type for `notes`: a number, expected a string or null"},
      {with({{"version", "1.0.0"}, {"pub_date", "2026-12-15T10:00:00Z"}}), "ok 1.0.0"},
      {with({{"version", "1.0.0"}, {"pub_date", "2026-02-29T10:00:00Z"}}), "invalid value for `pub_date`: "},
      {with({{"version", "1.0.0"}, {"pub_date", "yesterday"}}), "invalid value for `pub_date`: "},
      {with({{"version", "1.0.0"}, {"pub_date", nullptr}}), "ok 1.0.0"},
      {json{{"version", "1.0.0"}, {"signature", "c2ln"}}, "the `url` field was not set on the updater response"},
      {json{{"version", "1.0.0"}, {"url", "https://h/i.exe"}},
       "the `signature` field was not set on the updater response"},
      {json{{"version", "1.0.0"}, {"url", "no url"}, {"signature", "s"}}, "invalid value for `url`: invalid URL"},
      {json{{"version", "1.0.0"}, {"platforms", json::object()}}, "ok 1.0.0"},
      {json{{"version", "1.0.0"}, {"platforms", {{"linux-x86_64", {{"url", "https://h/i"}}}}}},
       "missing field `signature` in `platforms.linux-x86_64`"},
      {json{{"version", "1.0.0"}, {"platforms", {{"linux-x86_64", {{"url", 1}, {"signature", "s"}}}}}},
       "invalid type for `platforms.linux-x86_64.url`: a number, expected a string"},
      {json{{"version", "1.0.0"}, {"platforms", json::array()}}, "invalid type for `platforms`: an array"},
      {json::array(), "invalid type: an array, expected a release object"},
  };
  for (const auto& [manifest, expected] : cases) {
    const std::string reading = reading_of(manifest);
    // Only the start is compared, so rows ending in "`pub_date`: " leave the parser's own wording
    // open. A reading shorter than the expected text fails the comparison.
    EXPECT_EQ(reading.substr(0, expected.size()), expected) << manifest.dump();
  }
}

// The url here would be refused in the flat form, as "no url" is in the table above; with
// `platforms` present it is not looked at.
TEST(ReadRelease, KeepsNotesAndDateAndIgnoresFlatMembersInTheKeyedForm) {
  const json manifest = {{"version", "1.0.0"},
                         {"notes", "Fixes"},
                         {"pub_date", "2026-12-15T10:00:00.5+08:00"},
                         {"url", "not even a url"},
                         {"platforms", {{"linux-x86_64", {{"url", "https://h/l"}, {"signature", "s"}}}}}};
  auto outcome = read_release(manifest);
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  const auto& release = outcome.value();
  EXPECT_EQ(release.notes, "Fixes");
  // The date comes back as the text that was sent, with its half second and +08:00 offset, not
  // normalised to UTC.
  EXPECT_EQ(release.pub_date, "2026-12-15T10:00:00.5+08:00");
  EXPECT_FALSE(release.flat);
}

// For kind "msi" the keys are windows-x86_64-msi, then windows-x86_64; kind "unknown" has only the
// second. The failure text lists exactly the keys that were tried, in that order.
TEST(ChoosePlatformEntry, TriesTheKindKeyThenThePlainKey) {
  const json both = {{"version", "1.0.0"},
                     {"platforms",
                      {{"windows-x86_64-nsis", {{"url", "https://h/nsis"}, {"signature", "n"}}},
                       {"windows-x86_64", {{"url", "https://h/plain"}, {"signature", "p"}}}}}};
  // Without a plain key, an entry for another kind is not taken as a substitute: both "unknown"
  // and "msi" fail here.
  const json nsis_only = {{"version", "1.0.0"},
                          {"platforms", {{"windows-x86_64-nsis", {{"url", "https://h/nsis"}, {"signature", "n"}}}}}};
  const json flat = {{"version", "1.0.0"}, {"url", "https://h/flat"}, {"signature", "f"}};
  struct Case {
    json manifest;
    std::string kind;
    std::string expected;  // the chosen URL or the failure text
  };
  const Case cases[] = {
      {both, "nsis", "https://h/nsis"},
      {both, "unknown", "https://h/plain"},
      {both, "msi", "https://h/plain"},
      {nsis_only, "unknown",
       "None of the fallback platforms `[\"windows-x86_64\"]` were found in the response `platforms` object"},
      {nsis_only, "msi",
       "None of the fallback platforms `[\"windows-x86_64-msi\", \"windows-x86_64\"]` were found in the response "
       "`platforms` object"},
      {flat, "unknown", "https://h/flat"},
  };
  for (const auto& c : cases) {
    // Copied by value, because the outcome it comes from is a temporary that ends with this
    // statement.
    const auto release = read_release(c.manifest).value();
    auto chosen = quenlor::update::choose_platform_entry(release, PlatformIdentity{"windows", "x86_64", c.kind});
    const std::string got = chosen.ok() ? chosen.value().url : chosen.error().message;
    EXPECT_EQ(got, c.expected) << c.manifest.dump() << " as " << c.kind;
  }
}

TEST(InstallerKind, ReadsTheMarkerAndFallsBackToUnknown) {
  // The length is given because a plain literal would stop at the first NUL: four letters and
  // three NULs make 7.
  EXPECT_EQ(quenlor::update::installer_kind_from_marker(std::string("nsis\0\0\0", 7)), "nsis");
  EXPECT_EQ(quenlor::update::installer_kind_from_marker("msi"), "msi");
  EXPECT_EQ(quenlor::update::installer_kind_from_marker(std::string("deb\0\0", 5)), "deb");
  EXPECT_EQ(quenlor::update::installer_kind_from_marker("portable"), "portable");
  EXPECT_EQ(quenlor::update::installer_kind_from_marker(std::string(16, '\0')), "unknown");
  EXPECT_EQ(quenlor::update::installer_kind_from_marker("wix"), "unknown");
  // This test binary was never marked by a packaging step.
  EXPECT_EQ(quenlor::update::running_installer_kind(), "unknown");
}

}  // namespace

namespace {

TEST(InstallerKind, TheMarkerIsInTheExecutableForThePackagerToFind) {
  const auto program = quenlor::platform::running_executable();
  ASSERT_TRUE(program.ok()) << program.error().message;
  std::ifstream self(program.value(), std::ios::binary);
  // Stream-buffer iterators deliver every byte, whitespace and NULs included. If the file could
  // not be opened the image is empty and the search below fails the test.
  const std::string image{std::istreambuf_iterator<char>(self), std::istreambuf_iterator<char>()};
  // The slot the packager fills: the prefix followed by sixteen NUL bytes.
  const std::string slot = std::string(quenlor::update::kInstallerKindMarkerPrefix) + std::string(16, '\0');
  EXPECT_NE(image.find(slot), std::string::npos);
}

}  // namespace
