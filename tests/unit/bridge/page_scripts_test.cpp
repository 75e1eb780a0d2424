// The texts the shell writes into pages: filled, escaped, and with no placeholder left.
#include "bridge/page_scripts.hpp"

#include <gtest/gtest.h>

namespace quenlor::bridge {
namespace {

TEST(PageScripts, LinkScriptIsTheExactText) {
  const auto script = same_window_link_script();
  // The length and both ends pin the whitespace too: a newline with 16 spaces in front makes 17
  // characters, and a newline with 12 spaces at the end makes 13.
  EXPECT_EQ(script.size(), 359u);
  EXPECT_EQ(script.substr(0, 17), "\n                ");
  EXPECT_EQ(script.substr(script.size() - 13), "\n            ");
  EXPECT_NE(script.find("e.target.closest('a[target=_blank]')"), std::string_view::npos);
}

TEST(PageScripts, DocumentScriptsCarryThePlaceTheChannelAndNoPlaceholders) {
  DocumentScriptSettings settings;
  // This label holds the two things that could break out of a script: a single quote, which would
  // end the literal, and a closing script tag, which would end the element. They must come out as
  // \' and \x3C.
  settings.window_label = "ma'in</script>";
  settings.webview_label = "main";
  settings.site_origin = "quenlor://localhost";
  settings.bridge_base = "quenlor-ipc://localhost/";
  settings.message_handler = "quenlor";
  settings.channel_token = "t0ken";
  const auto text = document_start_scripts(settings);
  // None of the settings contains an @, so one found in the result can only come from the template
  // text.
  EXPECT_EQ(text.find('@'), std::string::npos);
  EXPECT_NE(text.find("'quenlor-ipc://localhost/'"), std::string::npos);
  EXPECT_NE(text.find(R"('ma\'in\x3C/script>')"), std::string::npos);
  EXPECT_NE(text.find("'t0ken'"), std::string::npos);
  EXPECT_NE(text.find("'quenlor://localhost'"), std::string::npos);
  EXPECT_NE(bridge_global_script().find("__QUENLOR__"), std::string::npos);
  EXPECT_NE(updater_global_script().find("updater:download_and_install"), std::string::npos);
}

TEST(PageScripts, EventDeliveryEscapesTheNameAndWritesThePayloadAsJson) {
  // The inner braces make a one-element array, not a plain string. The apostrophe stays as it is
  // there because JSON strings are delimited by double quotes.
  const auto script = event_delivery_script("quenlor://drag-drop", {{"paths", {"/tmp/a'b</script>"}}});
  EXPECT_NE(script.find("deliver('quenlor://drag-drop', {\"paths\":[\"/tmp/a'b</script>\"]})"), std::string::npos)
      << script;
}

}  // namespace
}  // namespace quenlor::bridge
