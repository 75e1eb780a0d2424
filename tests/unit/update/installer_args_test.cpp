/*
 * Checks the steps that turn an update file into a Windows installer start: telling the format
 * from the leading bytes, quoting arguments, and building the NSIS parameter text or the msiexec
 * command. The tests are mostly tables of input and exact expected result, and they start no
 * process. The command line splitter acts as the inverse of the quoting: escaped arguments and a
 * whole msiexec line are split again and must give back what went in. Its own rules are pinned by
 * the last test.
 */
#include "platform/installer.hpp"
#include "update/installer_args.hpp"

#include <gtest/gtest.h>

namespace {

using quenlor::Failure;
using quenlor::update::InstallerFormat;
using quenlor::update::InstallMode;

TEST(RecogniseInstaller, ByTheFirstBytes) {
  // Two bytes are enough for "MZ", but the MSI mark needs all eight, so the row with seven is
  // refused. A zip may also carry its mark after a leading "PK00"; "PK00" alone is not a zip.
  const std::pair<std::string, std::optional<InstallerFormat>> cases[] = {
      {std::string("PK\x03\x04rest", 8), InstallerFormat::Zip},
      {std::string("PK\x05\x06", 4), InstallerFormat::Zip},
      {std::string("PK\x07\x08", 4), InstallerFormat::Zip},
      {std::string("PK00PK\x03\x04", 8), InstallerFormat::Zip},
      {"MZ", InstallerFormat::Nsis},
      {"MZ\x90", InstallerFormat::Nsis},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), InstallerFormat::Msi},
      {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7), std::nullopt},
      {"PK00", std::nullopt},
      {"M", std::nullopt},
      {"", std::nullopt},
      {"#!/bin/sh", std::nullopt},
  };
  for (const auto& [bytes, expected] : cases) {
    auto outcome =
        quenlor::update::recognise_installer({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    if (expected) {
      // ASSERT leaves the test here on a failure, so value() is read only from a successful
      // outcome.
      ASSERT_TRUE(outcome.ok()) << bytes;
      EXPECT_EQ(outcome.value(), *expected) << bytes;
    } else {
      ASSERT_TRUE(!outcome.ok()) << bytes;
      EXPECT_EQ(outcome.error().message, "invalid updater binary format");
    }
  }
}

TEST(InstallerArguments, EscapingQuotesAndDoublesBackslashesWhereNeeded) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"/flag", "\"/flag\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\"b", "a\\\\\\\"b"},
      {"C:\\dir\\", "C:\\dir\\"},
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
      {"back\\slash", "back\\slash"},
  };
  for (const auto& [argument, expected] : cases) {
    EXPECT_EQ(quenlor::update::escape_installer_argument(argument), expected) << argument;
    // Whatever the escaping produces, the Windows splitting rules give the argument back.
    EXPECT_EQ(quenlor::platform::split_windows_command_line(expected), std::vector<std::string>{argument}) << argument;
  }
}

TEST(InstallerArguments, NsisParameterTextsPerMode) {
  using quenlor::update::nsis_parameters;
  EXPECT_EQ(nsis_parameters(InstallMode::Passive, {}, {}), "/P /R /UPDATE /ARGS");
  EXPECT_EQ(nsis_parameters(InstallMode::Quiet, {}, {}), "/S /R /UPDATE /ARGS");
  EXPECT_EQ(nsis_parameters(InstallMode::BasicUi, {}, {}), "/UPDATE /ARGS");
  // The second list is escaped and follows /ARGS; the third is appended last and unchanged. NSIS
  // requires /D to be last and unquoted, so escaping it like "/flag" would break it.
  EXPECT_EQ(nsis_parameters(InstallMode::Passive, {"--open", "my file", ""}, {"/D=C:\\x"}),
            "/P /R /UPDATE /ARGS --open \"my file\" \"\" /D=C:\\x");
}

TEST(InstallerArguments, MsiCommandAndArgumentList) {
  using quenlor::update::msi_command;
  const std::string package =
      "C:\\Users\\Jane Doe\\Temp\\Quenlor-31.37.0-updater-a1b2c3\\Quenlor-31.37.0-installer.msi";
  // With a Windows folder given, the program is the full path below System32; with nullopt it is
  // the bare name msiexec.exe.
  const auto passive = msi_command(package, InstallMode::Passive, {}, {}, std::string("C:\\Windows"));
  EXPECT_EQ(passive.program, "C:\\Windows\\System32\\msiexec.exe");
  EXPECT_EQ(passive.parameters, "/i \"" + package + "\" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");
  EXPECT_EQ(
      quenlor::platform::split_windows_command_line(passive.parameters),
      (std::vector<std::string>{"/i", package, "/passive", "/promptrestart", "AUTOLAUNCHAPP=True", "LAUNCHAPPARGS="}));

  const auto quiet =
      msi_command("C:\\t\\p.msi", InstallMode::Quiet, {"--flag", "two words"}, {"EXTRA=1"}, std::nullopt);
  EXPECT_EQ(quiet.program, "msiexec.exe");
  // "two words" is quoted once as an argument, then each of those quotes is doubled because the
  // list sits inside the quoted LAUNCHAPPARGS value. The three quotes at the end are one doubled
  // quote and the closing one. Extra properties come before AUTOLAUNCHAPP.
  EXPECT_EQ(quiet.parameters,
            "/i \"C:\\t\\p.msi\" /quiet /promptrestart EXTRA=1 AUTOLAUNCHAPP=True "
            "LAUNCHAPPARGS=\"--flag \"\"two words\"\"\"");
  EXPECT_EQ(msi_command("p.msi", InstallMode::BasicUi, {}, {}, std::nullopt).parameters,
            "/i \"p.msi\" /qb+ /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");
}

TEST(SplitWindowsCommandLine, FollowsTheRuntimeRules) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}},
      {"  /P   /R\t/UPDATE ", {"/P", "/R", "/UPDATE"}},
      {"\"a b\" c", {"a b", "c"}},
      {"a\\\\\\\"b", {"a\\\"b"}},
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"a\\b", {"a\\b"}},
      {"\"\"", {""}},
      {"\"in \"\"quotes\"\"\"", {"in \"quotes\""}},
      {"x\"y z\"w", {"xy zw"}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(quenlor::platform::split_windows_command_line(text), expected) << text;
  }
}

}  // namespace
