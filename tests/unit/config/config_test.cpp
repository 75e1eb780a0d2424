/*
 * Pins the values of the compiled-in configuration, so that a change to the product's identity,
 * its window or its update settings has to be made here as well. Each test takes its own record
 * from compiled_config() and compares it with literals. The updater's settings are read as JSON,
 * and its public key is decoded with libsodium to check the form of the text inside.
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
  // A label without an entry gives a null pointer, so callers must test the result before using
  // it.
  EXPECT_EQ(quenlor::config::find_window(config, "external"), nullptr);
  EXPECT_TRUE(config.security.global_page_bridge);
  EXPECT_TRUE(config.security.content_security_policy.empty());
  EXPECT_TRUE(config.security.extra_response_headers.empty());
  // The comparison covers the order of the icons as well as their names.
  EXPECT_EQ(config.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                                    "icons/icon.ico"}));
}

TEST(ConfigRecord, UpdaterEntryKeepsEndpointOrderAndCarriesAMinisignKey) {
  const auto config = compiled_config();
  // The size is asserted first; at() throws if the entry has another name.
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
  // 152 base64 characters stand for at most 114 bytes (152 / 4 * 3), so a buffer as long as the
  // encoded text has room to spare.
  EXPECT_EQ(pubkey.size(), 152u);
  std::string decoded(pubkey.size(), '\0');
  std::size_t length = 0;
  // With no characters to ignore and no end pointer, libsodium fails on any character outside the
  // alphabet instead of stopping there quietly, so 0 means the whole text was decoded.
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(), pubkey.data(),
                              pubkey.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  // Cuts off the unused zero bytes, which would otherwise count as part of the text.
  decoded.resize(length);
  EXPECT_TRUE(decoded.starts_with("untrusted comment: ")) << decoded;
  // Two line ends: one after the comment line, one after the line that follows it.
  EXPECT_EQ(std::count(decoded.begin(), decoded.end(), '\n'), 2);
}

}  // namespace
