// The notes export's module: what it asks the save dialog, what it writes where the reader
// chose, and that nothing is written when the reader cancels, the dialog fails or the page's
// arguments are wrong. The dialog itself is the backend's; here a stand-in answers for it.
#include "shell/core/notes_export.hpp"
#include "support/file_text.hpp"
#include "support/recording_app.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace quenlor::shell {
namespace {

namespace fs = std::filesystem;
using Chosen = Result<std::optional<fs::path>>;

using test_support::file_text;
using test_support::utf8;

struct ExportTest : testing::Test {
  fs::path folder = fs::temp_directory_path() / ("quenlor-notes-" + std::to_string(std::random_device{}()));
  std::vector<std::pair<std::string, std::string>> asked;  // window label, suggested name
  Chosen answer = std::optional<fs::path>();

  void SetUp() override { fs::create_directories(folder); }
  void TearDown() override { fs::remove_all(folder); }

  // Calls notes:export from window "main" and returns the page's answer as text.
  std::string call(nlohmann::json args) {
    auto handler = notes_module([this](std::string_view label, const std::string& name, SavePathAnswer done) {
      asked.emplace_back(std::string(label), name);
      done(answer);
    });
    std::optional<Result<nlohmann::ordered_json>> got;
    bridge::Caller caller;
    caller.window_label = "main";
    handler(bridge::Invocation{"notes:export", std::move(args), caller,
                               bridge::Responder([&](Result<nlohmann::ordered_json> outcome) { got = outcome; })},
            std::make_shared<test_support::RecordingApp>());
    if (!got) return "<unanswered>";
    return got->ok() ? got->value().dump() : "rejected: " + got->error().message;
  }

  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
  }
};

const nlohmann::json kArgs = {{"name", "书签与笔记.json"}, {"json", "{\"entries\":[]}"}, {"html", "<p>引文</p>"}};

TEST_F(ExportTest, WritesTheJsonWhereTheReaderChoseAndTheReadablePageBesideIt) {
  const auto chosen = folder / u8"我的笔记.json";
  answer = std::optional<fs::path>(chosen);
  const auto reply = nlohmann::json::parse(call(kArgs));
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{{"main", "书签与笔记.json"}}));
  EXPECT_EQ(reply["json"], utf8(chosen));
  EXPECT_EQ(reply["html"], utf8(folder / u8"我的笔记.html"));
  EXPECT_EQ(file_text(chosen), "{\"entries\":[]}");
  EXPECT_EQ(file_text(folder / u8"我的笔记.html"), "<p>引文</p>");
  EXPECT_EQ(files(), (std::vector<std::string>{"我的笔记.html", "我的笔记.json"}));
}

TEST(NotesExport, PutsTheReadablePageBesideTheChosenFileNeverOverIt) {
  const struct {
    const char* chosen;
    const char* readable;
  } cases[] = {
      {"/d/a.json", "/d/a.html"},
      {"/d/a", "/d/a.html"},
      {"/d/a.txt", "/d/a.html"},
      {"/d/a.html", "/d/a.html.html"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(readable_copy_path(c.chosen), fs::path(c.readable)) << c.chosen;
}

TEST_F(ExportTest, WritesNothingWhenTheReaderCancels) {
  EXPECT_EQ(call(kArgs), "null");
  EXPECT_EQ(asked.size(), 1U);
  EXPECT_TRUE(files().empty());
}

TEST_F(ExportTest, PassesOnWhyNoDialogCouldBeShown) {
  answer = Failure{"无法打开保存对话框"};
  EXPECT_EQ(call(kArgs), "rejected: 无法打开保存对话框");
  EXPECT_TRUE(files().empty());
}

TEST_F(ExportTest, RefusesArgumentsItCannotUseBeforeAskingAnything) {
  const nlohmann::json bad[] = {
      nlohmann::json::array(),
      {{"json", "{}"}, {"html", ""}},
      {{"name", ""}, {"json", "{}"}, {"html", ""}},
      {{"name", "../a.json"}, {"json", "{}"}, {"html", ""}},
      {{"name", "a.json"}, {"json", 1}, {"html", ""}},
      {{"name", "a.json"}, {"json", "{}"}},
      {{"name", std::string(300, 'a')}, {"json", "{}"}, {"html", ""}},
  };
  for (const auto& args : bad) {
    EXPECT_EQ(call(args), "rejected: notes:export takes a file name \"name\" and the texts \"json\" and \"html\"")
        << args.dump();
  }
  EXPECT_TRUE(asked.empty());
}

TEST_F(ExportTest, SaysWhichFileCouldNotBeWrittenAndLeavesNoPartialFile) {
  answer = std::optional<fs::path>(folder / "missing" / "a.json");
  EXPECT_EQ(call(kArgs), "rejected: 无法写入文件：" + utf8(folder / "missing" / "a.json"));
  EXPECT_TRUE(files().empty());
}

TEST_F(ExportTest, ReplacesAnEarlierExportOfTheSameName) {
  std::ofstream(folder / "a.json") << "old";
  answer = std::optional<fs::path>(folder / "a.json");
  EXPECT_NE(call(kArgs).find("a.json"), std::string::npos);
  EXPECT_EQ(file_text(folder / "a.json"), "{\"entries\":[]}");
  EXPECT_EQ(files(), (std::vector<std::string>{"a.html", "a.json"}));
}

}  // namespace
}  // namespace quenlor::shell
