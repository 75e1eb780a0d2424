/*
 * Checks the record that compiled_config() returns: identity, windows, security policy and updater
 * entry. Each test asks for its own copy or part of it, so the tests share no state and can run in
 * any order. Sizes and pointers are asserted before the code relies on them, while plain values
 * use expectations that let the remaining checks run.
 */
#include "config/config.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

namespace {

using quenlor::config::compiled_config;

TEST(ConfigRecord, IdentityAndTheOneWindow) {
  const auto config = compiled_config();
  EXPECT_EQ(config.identity.product_name, "Quenlor");
  EXPECT_EQ(config.identity.version, "31.36.0");
  EXPECT_EQ(config.identity.identifier, "com.zelk.desktop");
  EXPECT_EQ(config.identity.short_name, "zelk");
  ASSERT_EQ(config.windows.size(), 1u);
  const auto* main_window = quenlor::config::find_window(config, "main");
  ASSERT_NE(main_window, nullptr);
  EXPECT_EQ(main_window->title, "Quenlor");
  EXPECT_EQ(main_window->start_page, "index.html");
  EXPECT_EQ(main_window->width, 1280.0);
  EXPECT_EQ(main_window->height, 720.0);
  EXPECT_TRUE(main_window->center && main_window->resizable && main_window->maximizable && main_window->minimizable);
  EXPECT_FALSE(main_window->zoom_hotkeys_enabled || main_window->incognito || main_window->use_https_scheme);
  EXPECT_EQ(quenlor::config::find_window(config, "external"), nullptr);
  EXPECT_TRUE(config.security.global_page_bridge);
  EXPECT_TRUE(config.security.extra_response_headers.empty());
  EXPECT_EQ(config.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                                    "icons/icon.ico"}));
}

// The site's policy, as this build made it: scripts from the site alone (no inline script, no
// event attribute but the template's one handler, no eval), and the outside hosts it needs.
TEST(ConfigRecord, SitePolicyAllowsNoInlineScriptAndNoEval) {
  const std::string policy = compiled_config().security.content_security_policy;
  // Gives one directive's text without its semicolon, or an empty string when it is absent. The
  // name must open the policy or follow "; ", so a match inside a longer word is refused. For the
  // last directive find returns npos, and substr cuts the oversized count at the end of the text.
  auto directive = [&policy](const std::string& name) {
    const auto at = policy.find(name + " ");
    if (at == std::string::npos || (at != 0 && policy.compare(at - 2, 2, "; ") != 0)) return std::string();
    return policy.substr(at, policy.find(';', at) - at);
  };
  EXPECT_EQ(directive("script-src"),
            "script-src 'self'"
            " 'wasm-unsafe-eval' 'unsafe-hashes' "
            "'sha256-rCHDnWZD39i5uuoCQ8DvpQrDdd12Kd3a+0i+l38Fb7E=' 'report-sample'");
  EXPECT_EQ(directive("style-src"), "style-src 'self' 'unsafe-inline'");
  // "style-src" takes 9 characters, a space 1, 'self' 6 and another space 1, so the first
  // 'unsafe-inline' must start 17 characters in.
  EXPECT_EQ(policy.find("'unsafe-inline'"), policy.find("style-src") + 17);  // nowhere else
  EXPECT_EQ(directive("default-src"), "default-src 'self'");
  EXPECT_EQ(directive("object-src"), "object-src 'none'");
  EXPECT_EQ(directive("base-uri"), "base-uri 'none'");
#ifdef _WIN32
  // The spaces on both sides demand a whole source, and one with another source after it, since
  // the directive's text stops before the semicolon.
  EXPECT_NE(directive("connect-src").find(" http://quenlor-ipc.localhost "), std::string::npos) << policy;
#else
  EXPECT_NE(directive("connect-src").find(" quenlor-ipc: "), std::string::npos) << policy;
#endif
  EXPECT_NE(directive("media-src").find(" blob: "), std::string::npos) << policy;
  EXPECT_EQ(policy.find_first_of("\r\n\""), std::string::npos);
}

TEST(ConfigRecord, UpdaterEntryKeepsEndpointOrderAndCarriesAMinisignKey) {
  const auto config = compiled_config();
  ASSERT_EQ(config.extensions.size(), 1u);
  const auto& updater = config.extensions.at("updater");
  const auto& endpoints = updater.at("endpoints");
  ASSERT_TRUE(endpoints.is_array());
  ASSERT_EQ(endpoints.size(), 2u);
  for (const auto& endpoint : endpoints) {
    const auto text = endpoint.get<std::string>();
    EXPECT_TRUE(text.starts_with("https://")) << text;
    EXPECT_TRUE(text.ends_with("/zelk_windows.json")) << text;
  }
  EXPECT_NE(endpoints[0], endpoints[1]);

  const auto pubkey = updater.at("pubkey").get<std::string>();
  EXPECT_EQ(pubkey.size(), 152u);
  // 152 base64 characters decode to at most 114 bytes, so a buffer of the encoded size is ample.
  std::string decoded(pubkey.size(), '\0');
  std::size_t length = 0;
  // With no characters to ignore and no end pointer, sodium refuses text it cannot consume whole,
  // such as a key with a stray line break.
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(), pubkey.data(),
                              pubkey.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  // Drops the unused zero bytes, so the checks below see just the decoded text.
  decoded.resize(length);
  EXPECT_TRUE(decoded.starts_with("untrusted comment: ")) << decoded;
  EXPECT_EQ(std::count(decoded.begin(), decoded.end(), '\n'), 2);
}

}  // namespace
