#include "node_runner.hpp"
#include "update/prompts.hpp"
#include "util/js_string.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using quenlor::test::run_node;

// Collects what can break a quoted script text: quotes, a backslash, line breaks, U+2028 and
// U+2029, markup that ends a script, and characters outside ASCII. The blank after \x01 is needed,
// since the "e" of "end" would otherwise be read as a hex digit.
const std::string kTricky = "it's \\ a \"test\"\nline two\r\nthree\u2028four\u2029five</script><!-- \t\x01 end 暂无 ✅";

TEST(EscapeJsSingleQuoted, AScriptEngineReadsBackTheExactText) {
  const std::string cases[] = {"", "plain", kTricky, "'", "\\", "\\'", "</SCRIPT>", "a\u2028", "\x7f"};
  std::string script = "const texts = [\n";
  for (const auto& text : cases)
    script += "  '" + quenlor::util::escape_js_single_quoted(text) + "',\n";
  script += "];\nprocess.stdout.write(JSON.stringify(texts));\n";
  const json read = json::parse(run_node(script));
  // Guards the indexing below: a lost or split text would shift the entries.
  ASSERT_EQ(read.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(read[i].get<std::string>(), cases[i]) << i;

  // Reading back cannot show whether a sequence such as "</" was left raw, since the engine
  // accepts it inside a string while an HTML page would end the script there. So the escaped text
  // itself is searched.
  const std::string escaped = quenlor::util::escape_js_single_quoted(kTricky);
  for (const char* forbidden : {"</", "<!--", "\n", "\r", "\u2028", "\u2029", "'"}) {
    const auto at = escaped.find(forbidden);
    // A quote may appear only escaped.
    if (std::string_view(forbidden) == "'") {
      // kTricky holds one single quote, so looking at the first hit is enough. No hit is also
      // fine, as the quote may be written as an escape without the character.
      EXPECT_TRUE(at == std::string::npos || (at > 0 && escaped[at - 1] == '\\'));
    } else {
      EXPECT_EQ(at, std::string::npos) << forbidden;
    }
  }
}

// Runs a prompt script against a page stand-in whose confirm answers `confirm` and whose
// bridge resolves or rejects; returns the calls the script made, in order. A page still loading
// fires its "load" event a moment after the script has run; a frame comes a moment after that.
json page_calls(const std::string& prompt, bool confirm, const std::string& outcome, bool loading = false) {
  const std::string script =
      "const calls = [];\n"
      "const page = {\n"
      "  document: { readyState: '" +
      std::string(loading ? "interactive" : "complete") +
      "' },\n"
      "  addEventListener: (name, listener) => {\n"
      "    calls.push(['listen', name]);\n"
      "    setTimeout(() => { calls.push(['event', name]); listener(); }, 5);\n"
      "  },\n"
      "  confirm: (text) => { calls.push(['confirm', text]); return " +
      std::string(confirm ? "true" : "false") +
      "; },\n"
      "  alert: (text) => { calls.push(['alert', text]); },\n"
      "  requestAnimationFrame: (callback) => setTimeout(callback, 1),\n"
      "  setTimeout: (callback, ms) => setTimeout(callback, ms),\n"
      "  __QUENLOR__: { invoke: (cmd, args) => { calls.push(['invoke', cmd, args === undefined ? null : args]);\n"
      "                                          return " +
      outcome +
      "; } },\n"
      "};\n"
      "(function (window) {\n" +
      prompt +
      "\n})(page);\n"
      "setTimeout(() => process.stdout.write(JSON.stringify(calls)), 20);\n";
  return json::parse(run_node(script));
}

TEST(PromptScripts, FirstPromptShowsVersionAndNotesExactlyAndInvokesTheDownload) {
  using quenlor::update::first_prompt_script;
  // A saved desktop copy is not an installation: the second prompt tells of it, nothing else.
  EXPECT_EQ(page_calls(first_prompt_script("31.37.0", "Fixes"), true, "Promise.resolve(null)"),
            json::parse(R"([["confirm", "New version: 31.37.0 \n\nFixes"],
                            ["invoke", "download_and_install_update", null]])"));
  // Empty notes still leave the blank and both line breaks after the version. The value of the
  // rejected promise ends up in the alert.
  EXPECT_EQ(page_calls(first_prompt_script("31.37.0", ""), true, "Promise.reject('no disk')"),
            json::parse(R"([["confirm", "New version: 31.37.0 \n\n"],
                            ["invoke", "download_and_install_update", null],
                            ["alert", "Download failed: no disk"]])"));
  // Any text stays text: quotes, backslashes, line breaks, U+2028/U+2029 and "</script>".
  const json tricky = page_calls(first_prompt_script("1.0.0-x'y", kTricky), false, "Promise.resolve(null)");
  // The answer is no, so confirm is the only call and nothing is invoked.
  ASSERT_EQ(tricky.size(), 1u);
  EXPECT_EQ(tricky[0][1].get<std::string>(), "New version: 1.0.0-x'y \n\n" + kTricky);
  EXPECT_EQ(quenlor::update::kNotesDefault, "暂无更新说明");
}

TEST(PromptScripts, FirstPromptWaitsUntilThePageHasLoaded) {
  // Order matters here: the script may only register its listener at first, and confirm must come
  // after the load event.
  EXPECT_EQ(page_calls(quenlor::update::first_prompt_script("31.37.0", "Fixes"), false, "Promise.resolve(null)", true),
            json::parse(R"([["listen", "load"], ["event", "load"], ["confirm", "New version: 31.37.0 \n\nFixes"]])"));
}

TEST(PromptScripts, SecondPromptNamesTheFileAndInvokesTheInstallation) {
  using quenlor::update::second_prompt_script;
  const std::string prompt = second_prompt_script("Quenlor_31.37.0_x64-setup.exe");
  EXPECT_EQ(page_calls(prompt, true, "Promise.resolve(null)"),
            json::parse(R"([["confirm", "✅ 已保存安装包到桌面:\nQuenlor_31.37.0_x64-setup.exe\n\n是否立即安装？"],
                            ["invoke", "do_install_update", null],
                            ["alert", "开始安装..."]])"));
  // Only the last call is compared: after a rejection it must be the failure alert, not the one
  // that reports the start.
  EXPECT_EQ(page_calls(prompt, true, "Promise.reject('The signature verification failed')").back(),
            json::parse(R"(["alert", "安装失败: The signature verification failed"])"));
  EXPECT_EQ(page_calls(prompt, false, "Promise.resolve(null)").size(), 1u);
}

}  // namespace

namespace {

// Long notes are cut to what a dialog can show: a few KiB and a few dozen lines, then "…".
TEST(PromptScripts, LongNotesAreCutBeforeTheyReachThePrompt) {
  using quenlor::update::kNotesShownBytes;
  using quenlor::update::kNotesShownLines;
  using quenlor::update::notes_for_prompt;
  // 184320 lines of 4 bytes make 720 KiB, and the line limit is reached long before the end.
  std::string short_lines;
  for (int i = 0; i < 184320; ++i)
    short_lines += "fix\n";
  // The break goes before each line except the first, so the text has exactly the permitted number
  // of lines and no trailing break.
  std::string forty_lines;
  for (std::size_t i = 0; i < kNotesShownLines; ++i)
    forty_lines += (i ? "\nfix" : "fix");
  // Both characters take three bytes in UTF-8, so a cut at an arbitrary byte could split one.
  std::string chinese;
  while (chinese.size() < 900 * 1024)
    chinese += "修正";
  struct Case {
    std::string name;
    std::string notes;
    std::string shown;
  };
  // The "…" comes on top of the limits and replaces the line break at the cut. For 40 lines of
  // "fix", 4 * 40 - 1 = 159 bytes remain, without the last break. Dividing by 3 and multiplying
  // again rounds the byte limit down to whole Chinese characters: a limit of 4096, for example,
  // would give 4095.
  const Case cases[] = {
      {"short notes stay whole", "Fixes\nmore", "Fixes\nmore"},
      {"forty lines stay whole", forty_lines, forty_lines},
      {"a forty-first line is cut", forty_lines + "\nmore", forty_lines + "…"},
      {"many short lines", short_lines, short_lines.substr(0, 4 * kNotesShownLines - 1) + "…"},
      {"one long line of ASCII", std::string(900 * 1024, 'x'), std::string(kNotesShownBytes, 'x') + "…"},
      {"one long line of Chinese, cut between characters", chinese, chinese.substr(0, kNotesShownBytes / 3 * 3) + "…"},
  };
  for (const auto& [name, notes, shown] : cases) {
    EXPECT_EQ(notes_for_prompt(notes), shown) << name;
  }
  // The whole prompt runs as a script and shows the cut notes.
  const json calls = page_calls(quenlor::update::first_prompt_script("31.37.0", short_lines), false, "null");
  ASSERT_EQ(calls.size(), 1u);
  // The prompt received the full notes, so this shows that first_prompt_script shortens them
  // itself.
  EXPECT_EQ(calls[0][1].get<std::string>(), "New version: 31.37.0 \n\n" + notes_for_prompt(short_lines));
}

// An error's text can quote what a server sent (an address, a value of the manifest): both
// prompts' alerts show it cut as the notes are, and the program's own text in the prompts is
// filled in before the server's, so notes that name its placeholder stay text.
TEST(PromptScripts, AlertsCutALongErrorAsTheNotesAreCut) {
  using quenlor::update::first_prompt_script;
  using quenlor::update::notes_for_prompt;
  using quenlor::update::second_prompt_script;
  std::string chinese;
  while (chinese.size() < 300000)
    chinese += "签名无效😀";
  std::string lines;
  for (int i = 0; i < 100; ++i)
    lines += "line\n";
  const std::pair<std::string, std::string> errors[] = {
      {"'x'.repeat(955871)", std::string(955871, 'x')},
      {"'line\\n'.repeat(100)", lines},
      {"'签名无效😀'.repeat(" + std::to_string(chinese.size() / std::string("签名无效😀").size()) + ")", chinese},
      {"'short'", "short"},
  };
  for (const auto& [expression, error] : errors) {
    const std::string rejected = "Promise.reject(" + expression + ")";
    EXPECT_EQ(page_calls(first_prompt_script("31.37.0", "Fixes"), true, rejected).back(),
              json::array({"alert", "Download failed: " + notes_for_prompt(error)}))
        << expression.substr(0, 30);
    EXPECT_EQ(page_calls(second_prompt_script("Quenlor_31.37.0_x64-setup.exe"), true, rejected).back(),
              json::array({"alert", "安装失败: " + notes_for_prompt(error)}))
        << expression.substr(0, 30);
  }
  const std::string named = "see @SHOWN_TEXT@ and @NOTES@ and @VERSION@";
  const json calls = page_calls(first_prompt_script("31.37.0", named), false, "null");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0][1].get<std::string>(), "New version: 31.37.0 \n\n" + named);
}

}  // namespace
