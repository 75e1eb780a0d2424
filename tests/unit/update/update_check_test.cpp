/*
 * Runs the update check end to end against loopback endpoints and compares the outcome as short
 * text. A test registers canned replies with serve, builds parameters with context, and passes
 * them through run_check, which blocks until the check has finished on its own event loop.
 * result_of flattens the outcome, so one string comparison covers offer, no offer and failure. The
 * request handlers fill the fixture's counters and last-request fields, which the tests read
 * between checks to learn which endpoints were asked and with what.
 */
#include "https_fixture.hpp"
#include "raw_server.hpp"
#include "update/update_check.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace {

using nlohmann::json;
using quenlor::Failure;
using quenlor::test::LoopbackServer;
using quenlor::update::CheckParameters;
using quenlor::update::UpdateRecord;

// Runs one check to its end on a context and engine of its own.
quenlor::Result<std::optional<UpdateRecord>> run_check(const CheckParameters& c) {
  // Declared before the engine, so that it outlives the engine using its executor.
  asio::io_context io;
  // Lives outside the inner block, because the result is read after the engine is destroyed.
  std::optional<quenlor::Result<std::optional<UpdateRecord>>> answer;
  {
    quenlor::net::TransferEngine engine(io.get_executor());
    // The lambda needs a name: its coroutine reaches the captures through the closure object, and
    // a temporary would be gone once the coroutine resumed inside io.run().
    auto run = [&]() -> asio::awaitable<void> {
      answer.emplace(co_await quenlor::update::run_update_check(c, engine));
    };
    asio::co_spawn(io, run(), asio::detached);
    io.run();
  }
  // Still empty if the loop ran out of work before the coroutine stored a result, or if an
  // exception ended it, since detached discards that. A failure text then shows up in the
  // comparison instead of an empty optional being read.
  if (!answer) return Failure{"(the check never ended)"};
  return std::move(*answer);
}

// One reply of a loopback endpoint: a status and a body (empty body: none).
struct Reply {
  int status = 200;
  std::string body;
};

Reply manifest(const json& value) { return Reply{200, value.dump()}; }

// The flat form of a manifest, with url and signature at the top level instead of under
// "platforms". The url is only compared as text.
json flat_release(const std::string& version) {
  return json{{"version", version}, {"url", "https://127.0.0.1/i.exe"}, {"signature", "c2ln"}};
}

class UpdateCheck : public ::testing::Test {
 protected:
  // Serves `reply` at `path` and counts the requests.
  void serve(const std::string& path, Reply reply) {
    // The handler outlives this call, so path and reply are captured by value.
    server_.server().Get(path, [this, path, reply](const httplib::Request& request, httplib::Response& response) {
      ++hits_[path];
      last_headers_ = request.headers;
      last_target_ = request.target;
      response.status = reply.status;
      if (!reply.body.empty()) response.set_content(reply.body, "application/json");
    });
  }

  // The whole URL is returned because the tests look for it in the error text.
  std::string unreachable() const {
    return "https://127.0.0.1:" + std::to_string(quenlor::test::closed_port()) + "/zelk_windows.json";
  }

  // `kind` decides which platform keys are tried: "unknown" leaves windows-x86_64, while "nsis"
  // prefers windows-x86_64-nsis.
  CheckParameters context(std::vector<std::string> endpoints, std::string kind = "unknown") const {
    CheckParameters c;
    c.settings.endpoints = std::move(endpoints);
    // The running version that every manifest is measured against, unless a test replaces it:
    // 31.37.0 is an update, 31.36.0 is not.
    c.current_version = quenlor::util::SemVer::parse("31.36.0").value();
    c.identity = {"windows", "x86_64", std::move(kind)};
    c.app_name = "Quenlor";
    c.client.extra_ca_pem = quenlor::test::test_pki().ca_pem;
    return c;
  }

  // "none", "update <version> <url>" or the failure text.
  static std::string result_of(const CheckParameters& c) {
    auto outcome = run_check(c);
    if (!outcome.ok()) return outcome.error().message;
    const auto& record = outcome.value();
    return record ? "update " + record->version.to_string() + " " + record->download_url : "none";
  }

  LoopbackServer server_;
  std::map<std::string, int> hits_;
  // These two hold only the latest request on any path, so read them before the next check.
  httplib::Headers last_headers_;
  std::string last_target_;
};

// The rules pinned here: a 204 or a body that is not JSON ends the loop, a usable manifest wins,
// and a failed request or an incomplete manifest is remembered while the next endpoint is asked. A
// 404 or 500 is passed over without being remembered.
TEST_F(UpdateCheck, EndpointLoopFollowsTheOrderAndItsEarlyEnds) {
  const json good = {{"version", "31.37.0"}, {"url", "https://127.0.0.1/good.exe"}, {"signature", "c2ln"}};
  serve("/204", Reply{204, ""});
  serve("/404", Reply{404, ""});
  serve("/500", Reply{500, ""});
  serve("/good", manifest(good));
  serve("/not-json", Reply{200, "<html>"});
  serve("/no-version", manifest(json{{"url", "https://127.0.0.1/x"}, {"signature", "s"}}));
  const std::string dead = unreachable();
  const std::string dead2 = unreachable();

  EXPECT_EQ(result_of(context({server_.url("/204"), server_.url("/good")})), "none");
  EXPECT_EQ(hits_["/good"], 0) << "the fallback must not be asked after a 204";

  EXPECT_EQ(result_of(context({dead, server_.url("/good")})), "update 31.37.0 https://127.0.0.1/good.exe");

  // The 404 comes last but does not replace the error remembered from the dead endpoint.
  const std::string primary_error = result_of(context({dead, server_.url("/404")}));
  // rfind(prefix, 0) == 0 means "starts with". The text after the URL is left open.
  EXPECT_EQ(primary_error.rfind("error sending request for url (" + dead + ")", 0), 0u) << primary_error;

  // The other way round: the 500 leaves nothing behind, so the error of the second endpoint is
  // reported.
  const std::string fallback_error = result_of(context({server_.url("/500"), dead2}));
  EXPECT_EQ(fallback_error.rfind("error sending request for url (" + dead2 + ")", 0), 0u) << fallback_error;

  // With no error remembered at all, the general text is the answer.
  EXPECT_EQ(result_of(context({server_.url("/404"), server_.url("/404")})),
            "Could not fetch a valid release JSON from the remote");

  // The counter runs on through the whole test and is already 1 from the dead-then-good check, so
  // the later comparison needs this snapshot.
  const int good_hits = hits_["/good"];
  const std::string not_json = result_of(context({server_.url("/not-json"), server_.url("/good")}));
  EXPECT_EQ(not_json.rfind("error decoding response body from url (" + server_.url("/not-json") + "): ", 0), 0u)
      << not_json;
  EXPECT_EQ(hits_["/good"], good_hits) << "the fallback must not be asked after a body that is not JSON";

  // Valid JSON without a version is not final, unlike a body that is not JSON: the next endpoint
  // is still asked.
  EXPECT_EQ(result_of(context({server_.url("/no-version"), server_.url("/good")})),
            "update 31.37.0 https://127.0.0.1/good.exe");
  // The missing field was remembered, and the 404 after it does not overwrite it.
  EXPECT_EQ(result_of(context({server_.url("/no-version"), server_.url("/404")})), "missing field `version`");
  EXPECT_EQ(result_of(context({})), "Updater does not have any endpoints set.");
}

TEST_F(UpdateCheck, OffersOnlyNewerVersionsAgainstTheRunningOne) {
  // Running is 31.36.0. A pre-release of 31.37.0 is newer, 31.36.0-rc.1 is older, and a build part
  // alone (+2) counts as newer. SemVer::parse refuses a leading v, so the check has to strip it,
  // even when doubled.
  const std::pair<std::string, bool> versions[] = {
      {"v31.37.0", true},      {"31.36.0", false},  {"31.35.9", false}, {"31.37.0-beta.1", true},
      {"31.36.0-rc.1", false}, {"31.36.0+2", true}, {"vv32.0.0", true},
  };
  for (const auto& [version, newer] : versions) {
    // hits_ gains one key per round, which gives the fresh paths /v0 to /v6.
    const std::string path = "/v" + std::to_string(hits_.size());
    serve(path, manifest(flat_release(version)));
    // Adds the key even if the endpoint is never asked, so that the next path differs.
    hits_[path] = 0;
    const std::string result = result_of(context({server_.url(path)}));
    EXPECT_EQ(result.rfind(newer ? "update " : "none", 0), 0u) << version << ": " << result;
  }
}

// The platform entry is looked up before versions are compared. /nsis-only offers the running
// version 31.36.0, yet the answer is the platform error and not "none".
TEST_F(UpdateCheck, ChoosesThePlatformEntryEvenWhenNotNewer) {
  const json entry = {{"url", "https://127.0.0.1/nsis.exe"}, {"signature", "n"}};
  serve("/nsis-only", manifest(json{{"version", "31.36.0"}, {"platforms", {{"windows-x86_64-nsis", entry}}}}));
  serve("/both", manifest(json{{"version", "31.37.0"},
                               {"platforms",
                                {{"windows-x86_64-nsis", entry},
                                 {"windows-x86_64", {{"url", "https://127.0.0.1/plain.exe"}, {"signature", "p"}}}}}}));
  EXPECT_EQ(result_of(context({server_.url("/nsis-only")}, "unknown")),
            "None of the fallback platforms `[\"windows-x86_64\"]` were found in the response `platforms` object");
  // Both keys are present: the one with the bundle kind wins for "nsis", and "unknown" gets the
  // plain one.
  EXPECT_EQ(result_of(context({server_.url("/both")}, "nsis")), "update 31.37.0 https://127.0.0.1/nsis.exe");
  EXPECT_EQ(result_of(context({server_.url("/both")}, "unknown")), "update 31.37.0 https://127.0.0.1/plain.exe");
}

TEST_F(UpdateCheck, RecordCarriesTheReleaseAndTheRunningValues) {
  json flat = flat_release("31.37.0");
  // An explicit null must read the same as the absent key served at /no-notes.
  flat["notes"] = nullptr;
  flat["pub_date"] = "2026-12-15T10:00:00Z";
  serve("/flat", manifest(flat));
  serve("/no-notes", manifest(flat_release("31.37.0")));
  auto outcome = run_check(context({server_.url("/flat")}));
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  const auto& record = *outcome.value();
  EXPECT_EQ(record.download_url, "https://127.0.0.1/i.exe");
  EXPECT_EQ(record.signature, "c2ln");
  EXPECT_FALSE(record.notes);
  EXPECT_EQ(record.pub_date, "2026-12-15T10:00:00Z");
  // The manifest is kept as received, including the null notes.
  EXPECT_EQ(record.raw_manifest, flat);
  EXPECT_EQ(record.current_version.to_string(), "31.36.0");
  EXPECT_EQ(record.target, "windows");
  EXPECT_EQ(record.app_name, "Quenlor");
  // The request: Accept and the updater's User-Agent.
  EXPECT_EQ(last_headers_.find("Accept")->second, "application/json");
  // Must run before the next check, whose request overwrites last_headers_. The version in the
  // text is current_version.
  EXPECT_EQ(last_headers_.find("User-Agent")->second, "quenlor-updater/31.36.0");
  auto missing = run_check(context({server_.url("/no-notes")}));
  EXPECT_FALSE(missing.value()->notes);
}

// Variables are replaced whether their braces are written plainly or percent-encoded, as around
// arch. The 204 ends the check as soon as the request has been recorded.
TEST_F(UpdateCheck, ReplacesTheUrlVariables) {
  serve("/q", Reply{204, ""});
  CheckParameters c =
      context({server_.url("/q?v={{current_version}}&t={{target}}&a=%7B%7Barch%7D%7D&b={{bundle_type}}")}, "msi");
  // The plus sign is the point of this version: it has to arrive as %2B, because many servers read
  // a bare + in a query as a space.
  c.current_version = quenlor::util::SemVer::parse("1.0.0+b.7").value();
  EXPECT_EQ(result_of(c), "none");
  EXPECT_EQ(last_target_, "/q?v=1.0.0%2Bb.7&t=windows&a=x86_64&b=msi");
}

// Numbers the reader cannot hold, nesting without end and texts that are not JSON are all the
// same decoding failure: the check ends at once with it, and nothing is thrown.
TEST_F(UpdateCheck, EveryUnreadableManifestIsTheDecodingError) {
  serve("/good", manifest(flat_release("31.37.0")));
  const std::string valid = flat_release("31.37.0").dump();
  // 100000 nested arrays, far past the limit of 128, so the reader must stop by counting levels
  // and not by running out of stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // /huge-number is a complete manifest with one extra field: 1e400 exceeds the largest double
  // (about 1.8e308), so even a field nobody reads fails the whole body. /cut lacks only its
  // closing brace.
  const std::pair<std::string, std::string> bodies[] = {
      {"/huge-number", valid.substr(0, valid.size() - 1) + ",\"ignored\":1e400}"},
      {"/huge-version", R"({"version":-1e999})"},
      {"/huge-integer", "{\"x\":" + std::string(400, '9') + "0e400}"},
      {"/deep", "{\"x\":" + deep + "}"},
      {"/cut", R"({"version":"31.37.0")"},
      {"/bad-utf8", "{\"notes\":\"\xff\xfe\"}"},
  };
  for (const auto& [path, body] : bodies)
    serve(path, Reply{200, body});
  for (const auto& [path, body] : bodies) {
    const int good_hits = hits_["/good"];
    std::string result;
    EXPECT_NO_THROW(result = result_of(context({server_.url(path), server_.url("/good")}))) << path;
    const std::string prefix = "error decoding response body from url (" + server_.url(path) + "): ";
    EXPECT_EQ(result.rfind(prefix, 0), 0u) << path << ": " << result;
    // The JSON library's own messages carry "json.exception", so finding it would mean its text
    // was passed on unchanged.
    EXPECT_EQ(result.find("json.exception"), std::string::npos) << "library text: " << result;
    EXPECT_NE(result.find(path == "/deep" ? "nesting deeper than 128 levels" : " at line 1 column "), std::string::npos)
        << result;
    EXPECT_EQ(hits_["/good"], good_hits) << path << ": the fallback must not be asked";
  }
  EXPECT_NE(result_of(context({server_.url("/huge-number")})).find("number out of range"), std::string::npos);
}

// A 2xx answer whose body breaks off ends the check at once; on another status it changes
// nothing, so the error remembered from an earlier endpoint stays.
TEST_F(UpdateCheck, ABrokenBodyEndsTheCheckOnlyOnA2xxAnswer) {
  serve("/good", manifest(flat_release("31.37.0")));
  // 20 bytes, where the headers below promise 1000.
  const std::string cut = R"({"version":"31.37.0")";
  quenlor::test::RawServer broken_ok(quenlor::test::answer_then_close("HTTP/1.1 200 OK\r\nContent-Length: 1000", cut));
  quenlor::test::RawServer broken_404(
      quenlor::test::answer_then_close("HTTP/1.1 404 Not Found\r\nContent-Length: 1000", "not here"));
  const std::string dead = unreachable();
  const auto plain = [&](std::vector<std::string> endpoints) {
    CheckParameters c = context(std::move(endpoints));
    // The raw servers are reached over plain HTTP, which has to be allowed explicitly here.
    c.client.allow_plain_http = true;
    return result_of(c);
  };

  const std::string ended = plain({broken_ok.url("/m.json"), server_.url("/good")});
  EXPECT_EQ(ended.rfind("error reading the response body from url (" + broken_ok.url("/m.json") + "): ", 0), 0u)
      << ended;
  EXPECT_EQ(hits_["/good"], 0) << "the fallback must not be asked after a 2xx body broke off";

  // The broken 404 counts like a complete one: the earlier connection error stays.
  const std::string kept = plain({dead, broken_404.url("/m.json")});
  EXPECT_EQ(kept.rfind("error sending request for url (" + dead + ")", 0), 0u) << kept;
  EXPECT_EQ(plain({broken_404.url("/m.json"), broken_404.url("/m.json")}),
            "Could not fetch a valid release JSON from the remote");
  EXPECT_EQ(plain({broken_404.url("/m.json"), server_.url("/good")}), "update 31.37.0 https://127.0.0.1/i.exe");
}

// A manifest is a few kilobytes: a body past 1 MiB ends the check at once, however it is sent.
TEST_F(UpdateCheck, AManifestBodyIsLimitedTo1MiB) {
  serve("/good", manifest(flat_release("31.37.0")));
  // 32 MiB, well past the limit.
  quenlor::test::RawServer endless(quenlor::test::send_endlessly(std::size_t(32) << 20));
  // Announces 1 TiB (1 << 40), a size that could never be received in full before refusing it.
  quenlor::test::RawServer announced(quenlor::test::announce_then_stall(std::uint64_t(1) << 40, 10));
  for (const auto* server : {&endless, &announced}) {
    CheckParameters c = context({server->url("/m.json"), server_.url("/good")});
    c.client.allow_plain_http = true;
    const std::string result = result_of(c);
    EXPECT_EQ(result.rfind("error reading the response body from url (" + server->url("/m.json") + "): ", 0), 0u)
        << result;
    EXPECT_NE(result.find("larger than 1 MiB"), std::string::npos) << result;
  }
  // Covers both rounds: neither oversized body led to the fallback.
  EXPECT_EQ(hits_["/good"], 0);
}

}  // namespace
