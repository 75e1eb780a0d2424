/*
 * Runs real transfers against loopback servers and checks what goes over the wire, which
 * connections are refused and how failures are worded. Each test sets its routes on a
 * LoopbackServer, builds ClientOptions, usually from trusting_test_ca(), and calls blocking_get,
 * which returns once the transfer is over. A result has two layers: a transport failure makes the
 * Result itself an error, while a body that breaks off after the status leaves the Result ok and
 * sets body_failure. The last test covers URL parsing and needs no server.
 */
#include "blocking_get.hpp"
#include "https_fixture.hpp"
#include "net/http_client.hpp"
#include "net/url.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using quenlor::Failure;
using quenlor::net::ClientOptions;
using quenlor::net::Response;
using quenlor::test::blocking_get;
using quenlor::test::LoopbackServer;
using quenlor::test::ScopedEnv;
using quenlor::test::test_pki;

// Trusts the test CA and leaves the other options at their defaults, so each test shows just the
// switch it is about.
ClientOptions trusting_test_ca() {
  ClientOptions options;
  options.extra_ca_pem = test_pki().ca_pem;
  return options;
}

// The transport failure, or the failure of the body that followed a status.
std::string failure_text(const quenlor::Result<Response>& outcome) {
  if (!outcome.ok()) return outcome.error().message;
  return outcome.value().body_failure ? outcome.value().body_failure->message : std::string("(no failure)");
}

// Returns a visible marker for a missing header, so that it can't be mistaken for one sent with an
// empty value.
std::string header(const httplib::Headers& headers, const std::string& name) {
  const auto it = headers.find(name);
  return it == headers.end() ? std::string("(absent)") : it->second;
}

TEST(HttpClient, SendsOnlyTheStatedHeadersAndReadsTheBody) {
  LoopbackServer server;
  httplib::Headers seen;
  server.server().Get("/m.json", [&](const httplib::Request& request, httplib::Response& response) {
    // Replaced on each request, so the checks after the second transfer see nothing left over from
    // the first.
    seen = request.headers;
    response.set_content("{\"a\":1}", "application/json");
  });
  ClientOptions options = trusting_test_ca();
  options.accept = "application/json";
  options.user_agent = "quenlor-updater/31.36.0";
  auto outcome = blocking_get(server.url("/m.json"), options);
  ASSERT_TRUE(outcome.ok()) << failure_text(outcome);
  EXPECT_EQ(outcome.value().status, 200);
  EXPECT_EQ(outcome.value().body, "{\"a\":1}");
  EXPECT_EQ(header(seen, "Accept"), "application/json");
  EXPECT_EQ(header(seen, "User-Agent"), "quenlor-updater/31.36.0");
  for (const auto& [name, value] : seen) {
    // httplib adds the peer's address as pseudo headers.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
    // Host is allowed because HTTP/1.1 requires it. Any other header the client added by itself
    // would fail here.
    EXPECT_TRUE(name == "Accept" || name == "User-Agent" || name == "Host") << "unexpected header " << name;
  }

  // No user agent configured: none is sent; Accept defaults to */*.
  auto plain = blocking_get(server.url("/m.json"), trusting_test_ca());
  ASSERT_TRUE(plain.ok()) << failure_text(plain);
  EXPECT_FALSE(seen.count("User-Agent"));
  EXPECT_EQ(header(seen, "Accept"), "*/*");
}

TEST(HttpClient, ChecksCertificatesAndHostNamesUnlessTheSwitchesAllowOtherwise) {
  LoopbackServer server;
  server.server().Get(
      "/", [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
  // Only the system roots: the test CA is unknown.
  ClientOptions system_only;
  system_only.extra_ca_pem = "";
  const std::string untrusted = failure_text(blocking_get(server.url("/"), system_only));
  // The message must carry the full URL and name the certificate, so that a log line is enough to
  // tell this from a refused connection.
  EXPECT_NE(untrusted.find("error sending request for url (" + server.url("/") + ")"), std::string::npos) << untrusted;
  EXPECT_NE(untrusted.find("certificate"), std::string::npos) << untrusted;
  // The same options with one switch changed, so the success can only come from that switch.
  system_only.accept_invalid_certificates = true;
  EXPECT_TRUE(blocking_get(server.url("/"), system_only).ok());

  // The certificate names 127.0.0.1 only; "localhost" does not match it.
  const std::string by_name = "https://localhost:" + std::to_string(server.port()) + "/";
  // The CA is trusted here, so the name is the only thing left to object to.
  const std::string mismatch = failure_text(blocking_get(by_name, trusting_test_ca()));
  EXPECT_NE(mismatch.find(by_name), std::string::npos) << mismatch;
  ClientOptions any_name = trusting_test_ca();
  // Lifts the name check alone; the chain still has to lead to the test CA.
  any_name.accept_invalid_hostnames = true;
  auto accepted = blocking_get(by_name, any_name);
  EXPECT_TRUE(accepted.ok()) << failure_text(accepted);
}

TEST(HttpClient, PlainHttpOnlyWhenAllowedAndRedirectsStayOnAllowedSchemes) {
  // Passing false makes this a plain HTTP server; the one below speaks TLS, so a redirect between
  // them changes the scheme.
  LoopbackServer plain(false);
  plain.server().Get(
      "/", [](const httplib::Request&, httplib::Response& response) { response.set_content("plain", "text/plain"); });
  LoopbackServer tls;
  // The target is built when a request arrives, by which time both servers have their ports.
  tls.server().Get("/to-plain", [&](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(plain.url("/"));
  });
  tls.server().Get("/to-tls", [&](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(tls.url("/final"));
  });
  tls.server().Get("/final", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("final", "text/plain");
  });

  EXPECT_NE(failure_text(blocking_get(plain.url("/"), trusting_test_ca())).find(plain.url("/")), std::string::npos);
  // The first hop is HTTPS and succeeds; the transfer fails because the redirect leads to http. It
  // must not come back as an ok result holding the redirect response.
  EXPECT_TRUE(!blocking_get(tls.url("/to-plain"), trusting_test_ca()).ok());
  // The control for the case above: a redirect that stays on https is followed to its end, so
  // redirects as such are not what is refused.
  auto followed = blocking_get(tls.url("/to-tls"), trusting_test_ca());
  ASSERT_TRUE(followed.ok()) << failure_text(followed);
  EXPECT_EQ(followed.value().body, "final");

  ClientOptions allow = trusting_test_ca();
  allow.allow_plain_http = true;
  auto direct = blocking_get(plain.url("/"), allow);
  ASSERT_TRUE(direct.ok()) << failure_text(direct);
  EXPECT_EQ(direct.value().body, "plain");
}

TEST(HttpClient, ReturnsEveryStatusAsAResponse) {
  LoopbackServer server;
  server.server().Get("/missing", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
  auto outcome = blocking_get(server.url("/missing"), trusting_test_ca());
  // An error status still counts as a completed transfer. Callers therefore need is_success() as
  // well as ok() before they use a body.
  ASSERT_TRUE(outcome.ok()) << failure_text(outcome);
  EXPECT_EQ(outcome.value().status, 404);
  EXPECT_FALSE(outcome.value().is_success());
  EXPECT_EQ(quenlor::net::status_error_text(404, "https://h/x"), "HTTP status 404 Not Found for url (https://h/x)");
}

TEST(HttpClient, TimeLimitsCoverTheResponseAndThenTheBody) {
  LoopbackServer server;
  server.server().Get("/slow-response", [](const httplib::Request&, httplib::Response& response) {
    // Longer than the 1000 ms limit and well below the 10000 ms one, so whichever limit is set low
    // is the one that fires.
    std::this_thread::sleep_for(2500ms);
    response.set_content("late", "text/plain");
  });
  server.server().Get("/slow-body", [](const httplib::Request&, httplib::Response& response) {
    // The first call has offset 0 and sends ten bytes at once, so the client gets its status and
    // the start of the body. The second call has offset 10 and sleeps past the body limit.
    response.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
      if (offset > 0) std::this_thread::sleep_for(2500ms);
      sink.write("0123456789", 10);
      // Ends the chunked body; until then the server keeps calling the provider for more.
      if (offset > 0) sink.done();
      return true;
    });
  });
  ClientOptions options = trusting_test_ca();
  // Only the wait for the response is short here; the two limits are swapped for the second
  // transfer.
  options.response_timeout = 1000ms;
  options.body_timeout = 10000ms;
  const std::string response_text = failure_text(blocking_get(server.url("/slow-response"), options));
  EXPECT_NE(
      response_text.find("error sending request for url (" + server.url("/slow-response") + "): operation timed out"),
      std::string::npos)
      << response_text;
  // A generous wait for the response, so a slow handshake on a busy machine cannot end it first.
  options.response_timeout = 10000ms;
  options.body_timeout = 1000ms;
  const std::string body_text = failure_text(blocking_get(server.url("/slow-body"), options));
  // The wording tells the phases apart: this is a failed body after a received status, not a
  // request that could not be sent.
  EXPECT_NE(body_text.find("error reading the response body from url (" + server.url("/slow-body") +
                           "): operation timed out"),
            std::string::npos)
      << body_text;
}

TEST(HttpClient, UsesTheProxyFromTheEnvironment) {
  LoopbackServer server;
  server.server().Get(
      "/", [](const httplib::Request&, httplib::Response& response) { response.set_content("direct", "text/plain"); });
  // Nothing listens on this port, so a transfer sent through the proxy fails and one that goes
  // around it succeeds. That makes the route visible without running a proxy.
  const std::string dead_proxy = "http://127.0.0.1:" + std::to_string(quenlor::test::closed_port());
  ScopedEnv no_proxy("no_proxy", nullptr);
  ScopedEnv no_proxy_upper("NO_PROXY", nullptr);
  {
    ScopedEnv proxy("https_proxy", dead_proxy.c_str());
    EXPECT_TRUE(!blocking_get(server.url("/"), trusting_test_ca()).ok());
    // Destroyed before the proxy variable, in reverse order of declaration, so the environment is
    // put back step by step.
    ScopedEnv bypass("no_proxy", "127.0.0.1");
    EXPECT_TRUE(blocking_get(server.url("/"), trusting_test_ca()).ok());
  }
}

TEST(ParseAbsoluteUrl, AcceptsAbsoluteUrlsOnly) {
  using quenlor::net::ParsedUrl;
  auto good = quenlor::net::parse_absolute_url("HTTPS://Example.com/zelk_windows.json");
  ASSERT_TRUE(good.ok());
  // The scheme comes back in lower case, so it can be compared with "https" directly.
  EXPECT_EQ(good.value().scheme, "https");
  // No text at all, no scheme, a bare path, and a blank inside the host.
  for (const char* bad : {"", "example.com/zelk_windows.json", "/zelk_windows.json", "https://exa mple.com/"}) {
    auto outcome = quenlor::net::parse_absolute_url(bad);
    ASSERT_TRUE(!outcome.ok()) << bad;
    EXPECT_NE(outcome.error().message.find("invalid URL"), std::string::npos);
  }
}

}  // namespace
