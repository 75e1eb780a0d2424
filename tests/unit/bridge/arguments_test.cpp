// Reading an argument from whatever JSON a page sent.
#include "bridge/arguments.hpp"

#include <gtest/gtest.h>

namespace quenlor::bridge {
namespace {

TEST(StringArgument, NamesTheKeyAndTheCommand) {
  // None of these holds a string under the exact key: it is missing, differs in case, or holds a
  // number or null, and the last two are not objects at all. Each must give a failure rather than
  // an exception.
  for (const auto& args : {nlohmann::json::object(), nlohmann::json{{"URL", "https://a/"}}, nlohmann::json{{"url", 5}},
                           nlohmann::json{{"url", nullptr}}, nlohmann::json::array(), nlohmann::json("x")}) {
    const auto read = string_argument(args, "url", "open_url");
    ASSERT_FALSE(read.ok()) << args.dump();
    EXPECT_NE(read.error().message.find("`url`"), std::string::npos) << read.error().message;
    EXPECT_NE(read.error().message.find("`open_url`"), std::string::npos) << read.error().message;
  }
  // Keys that were not asked for are ignored.
  EXPECT_EQ(string_argument({{"url", "u"}, {"extra", 1}}, "url", "open_url").value(), "u");
}

// The same kinds of unusable input as above, but here they yield the fallback instead of a
// failure, so a caller cannot tell a missing key from one of the wrong type.
TEST(StringArgument, FallsBackWhenTheKeyHoldsNoString) {
  const struct {
    nlohmann::json args;
    const char* expected;
  } cases[] = {
      {{{"label", "external"}}, "external"}, {nlohmann::json::object(), "main"}, {{{"label", 5}}, "main"},
      {{{"label", nullptr}}, "main"},        {nlohmann::json::array(), "main"},  {nlohmann::json("label"), "main"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(string_argument_or(c.args, "label", "main"), c.expected) << c.args.dump();
  EXPECT_EQ(string_argument_or(nlohmann::json::object(), "label"), "");
}

}  // namespace
}  // namespace quenlor::bridge
