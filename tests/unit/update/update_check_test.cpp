#include "https_fixture.hpp"
#include "update/update_check.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace {

using nlohmann::json;
using quenlor::Failure;
using quenlor::test::LoopbackServer;
using quenlor::update::CheckContext;
using quenlor::update::UpdateRecord;

// One reply of a loopback endpoint: a status and a body (empty body: none).
struct Reply {
  int status = 200;
  std::string body;
};

Reply manifest(const json& value) { return Reply{200, value.dump()}; }

json flat_release(const std::string& version) {
  return json{{"version", version}, {"url", "https://127.0.0.1/i.exe"}, {"signature", "c2ln"}};
}

class UpdateCheck : public ::testing::Test {
 protected:
  // Serves `reply` at `path` and counts the requests.
  void serve(const std::string& path, Reply reply) {
    server_.server().Get(path, [this, path, reply](const httplib::Request& request, httplib::Response& response) {
      ++hits_[path];
      last_headers_ = request.headers;
      last_target_ = request.target;
      response.status = reply.status;
      if (!reply.body.empty()) response.set_content(reply.body, "application/json");
    });
  }

  std::string unreachable() const {
    return "https://127.0.0.1:" + std::to_string(quenlor::test::closed_port()) + "/zelk_windows.json";
  }

  CheckContext context(std::vector<std::string> endpoints, std::string kind = "unknown") const {
    CheckContext c;
    c.settings.endpoints = std::move(endpoints);
    c.current_version = std::get<quenlor::util::SemVer>(quenlor::util::SemVer::parse("31.36.0"));
    c.identity = {"windows", "x86_64", std::move(kind)};
    c.app_name = "Quenlor";
    c.client.extra_ca_pem = quenlor::test::test_pki().ca_pem;
    return c;
  }

  // "none", "update <version> <url>" or the failure text.
  static std::string result_of(const CheckContext& c) {
    auto outcome = quenlor::update::run_update_check(c);
    if (auto* f = std::get_if<Failure>(&outcome)) return f->message;
    const auto& record = outcome.value();
    return record ? "update " + record->version.to_string() + " " + record->download_url : "none";
  }

  LoopbackServer server_;
  std::map<std::string, int> hits_;
  httplib::Headers last_headers_;
  std::string last_target_;
};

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

  const std::string primary_error = result_of(context({dead, server_.url("/404")}));
  EXPECT_EQ(primary_error.rfind("error sending request for url (" + dead + ")", 0), 0u) << primary_error;

  const std::string fallback_error = result_of(context({server_.url("/500"), dead2}));
  EXPECT_EQ(fallback_error.rfind("error sending request for url (" + dead2 + ")", 0), 0u) << fallback_error;

  EXPECT_EQ(result_of(context({server_.url("/404"), server_.url("/404")})),
            "Could not fetch a valid release JSON from the remote");

  const int good_hits = hits_["/good"];
  const std::string not_json = result_of(context({server_.url("/not-json"), server_.url("/good")}));
  EXPECT_EQ(not_json.rfind("error decoding response body from url (" + server_.url("/not-json") + "): ", 0), 0u)
      << not_json;
  EXPECT_EQ(hits_["/good"], good_hits) << "the fallback must not be asked after a body that is not JSON";

  EXPECT_EQ(result_of(context({server_.url("/no-version"), server_.url("/good")})),
            "update 31.37.0 https://127.0.0.1/good.exe");
  EXPECT_EQ(result_of(context({server_.url("/no-version"), server_.url("/404")})), "missing field `version`");
  EXPECT_EQ(result_of(context({})), "Updater does not have any endpoints set.");
}

TEST_F(UpdateCheck, OffersOnlyNewerVersionsAgainstTheRunningOne) {
  const std::pair<std::string, bool> versions[] = {
      {"v31.37.0", true},       {"31.36.0", false},      {"31.35.9", false}, {"31.37.0-beta.1", true},
      {"31.36.0-rc.1", false}, {"31.36.0+2", true},     {"vv32.0.0", true},
  };
  for (const auto& [version, newer] : versions) {
    const std::string path = "/v" + std::to_string(hits_.size());
    serve(path, manifest(flat_release(version)));
    hits_[path] = 0;
    const std::string result = result_of(context({server_.url(path)}));
    EXPECT_EQ(result.rfind(newer ? "update " : "none", 0), 0u) << version << ": " << result;
  }
}

TEST_F(UpdateCheck, ChoosesThePlatformEntryEvenWhenNotNewer) {
  const json entry = {{"url", "https://127.0.0.1/nsis.exe"}, {"signature", "n"}};
  serve("/nsis-only", manifest(json{{"version", "31.36.0"}, {"platforms", {{"windows-x86_64-nsis", entry}}}}));
  serve("/both", manifest(json{{"version", "31.37.0"},
                               {"platforms",
                                {{"windows-x86_64-nsis", entry},
                                 {"windows-x86_64", {{"url", "https://127.0.0.1/plain.exe"}, {"signature", "p"}}}}}}));
  EXPECT_EQ(result_of(context({server_.url("/nsis-only")}, "unknown")),
            "None of the fallback platforms `[\"windows-x86_64\"]` were found in the response `platforms` object");
  EXPECT_EQ(result_of(context({server_.url("/both")}, "nsis")), "update 31.37.0 https://127.0.0.1/nsis.exe");
  EXPECT_EQ(result_of(context({server_.url("/both")}, "unknown")), "update 31.37.0 https://127.0.0.1/plain.exe");
}

TEST_F(UpdateCheck, RecordCarriesTheReleaseAndTheRunningValues) {
  json flat = flat_release("31.37.0");
  flat["notes"] = nullptr;
  flat["pub_date"] = "2026-12-15T10:00:00Z";
  serve("/flat", manifest(flat));
  serve("/no-notes", manifest(flat_release("31.37.0")));
  auto outcome = quenlor::update::run_update_check(context({server_.url("/flat")}));
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  const auto& record = *outcome.value();
  EXPECT_EQ(record.download_url, "https://127.0.0.1/i.exe");
  EXPECT_EQ(record.signature, "c2ln");
  EXPECT_FALSE(record.notes);
  EXPECT_EQ(record.pub_date, "2026-12-15T10:00:00Z");
  EXPECT_EQ(record.raw_manifest, flat);
  EXPECT_EQ(record.current_version.to_string(), "31.36.0");
  EXPECT_EQ(record.target, "windows");
  EXPECT_EQ(record.app_name, "Quenlor");
  // The request: Accept and the updater's User-Agent.
  EXPECT_EQ(last_headers_.find("Accept")->second, "application/json");
  EXPECT_EQ(last_headers_.find("User-Agent")->second, "quenlor-updater/31.36.0");
  auto missing = quenlor::update::run_update_check(context({server_.url("/no-notes")}));
  EXPECT_FALSE(missing.value()->notes);
}

TEST_F(UpdateCheck, ReplacesTheUrlVariables) {
  serve("/q", Reply{204, ""});
  CheckContext c = context({server_.url("/q?v={{current_version}}&t={{target}}&a=%7B%7Barch%7D%7D&b={{bundle_type}}")}, "msi");
  c.current_version = std::get<quenlor::util::SemVer>(quenlor::util::SemVer::parse("1.0.0+b.7"));
  EXPECT_EQ(result_of(c), "none");
  EXPECT_EQ(last_target_, "/q?v=1.0.0%2Bb.7&t=windows&a=x86_64&b=msi");
}

}  // namespace
