// What pages send through the bridge is bounded before it is parsed.
#include "bridge/message.hpp"

#include <gtest/gtest.h>

namespace quenlor::bridge {
namespace {

// Balanced brackets keep the text valid JSON at any depth, so a refusal comes from the depth and
// not from the syntax. A depth of 2 gives "[[]]".
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ChannelMessage, ReadsCommandAndArguments) {
  const auto message = read_channel_message(R"({"cmd":"open_url","args":{"url":"https://a/"},"extra":1})");
  ASSERT_TRUE(message.ok()) << message.error().message;
  EXPECT_EQ(message.value().command, "open_url");
  EXPECT_EQ(message.value().args, (nlohmann::json{{"url", "https://a/"}}));
  // An invocation without "args" reads as having an empty object, so the value can be compared
  // without a check for null.
  EXPECT_EQ(read_channel_message(R"({"cmd":"x"})").value().args, nlohmann::json::object());
}

TEST(ChannelMessage, RefusesWhatIsNoInvocationWithAClearText) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "the message is not JSON"},
      {"{", "the message is not JSON"},
      {"1e400", "the message is not JSON"},
      {"[]", "the message is not an invocation"},
      {R"({"cmd":5})", "the message is not an invocation"},
      {R"({"args":{}})", "the message is not an invocation"},
      // About 400 KB of nested arrays: refused unparsed, nothing recurses over it.
      {R"({"cmd":"x","args":)" + nested(200000) + "}", "the message is nested too deeply"},
      {R"({"cmd":"x","args":)" + nested(kMaxNesting) + "}", "the message is nested too deeply"},
  };
  // Only the first 40 characters are printed on failure, since one case is about 400 KB long.
  for (const auto& c : cases) {
    const auto message = read_channel_message(c.text);
    ASSERT_FALSE(message.ok()) << c.text.substr(0, 40);
    EXPECT_EQ(message.error().message, c.message) << c.text.substr(0, 40);
  }
  // One level less than the limit, the object around it included, is read.
  EXPECT_TRUE(read_channel_message(R"({"cmd":"x","args":)" + nested(kMaxNesting - 1) + "}").ok());
}

TEST(Arguments, AreBoundedAndNamed) {
  // Empty text stands for no arguments here, while read_channel_message refuses it as not JSON.
  EXPECT_EQ(read_arguments("", "open_url").value(), nlohmann::json::object());
  EXPECT_EQ(read_arguments(R"({"url":"u"})", "open_url").value(), (nlohmann::json{{"url", "u"}}));
  EXPECT_EQ(read_arguments("{", "open_url").error().message, "the arguments of open_url are not JSON");
  EXPECT_EQ(read_arguments(nested(100000), "x").error().message, "the arguments of x are nested too deeply");
  // One byte over the limit, and nothing but blanks, so size is the only ground this message can
  // name.
  EXPECT_EQ(read_arguments(std::string(kMaxMessageBytes + 1, ' '), "x").error().message,
            "the arguments of x are too large");
}

TEST(JsonNesting, SkipsBracketsInsideStrings) {
  // Three levels count: the outer array, the object and the array in it. The escaped quote in the
  // second string must not end that string, or the two brackets after it would be counted.
  EXPECT_EQ(json_nesting(R"(["[[[", "\"[[", {"a": [1]}])", 10), 3u);
  EXPECT_EQ(json_nesting("", 10), 0u);
  // Closing brackets with nothing open leave the result at 0 instead of taking it below.
  EXPECT_EQ(json_nesting("]]]", 10), 0u);
  EXPECT_EQ(json_nesting(nested(50), 10), 11u);  // stops counting past the limit
}

}  // namespace
}  // namespace quenlor::bridge
