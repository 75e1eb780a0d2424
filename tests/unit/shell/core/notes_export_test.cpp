// The notes export's module: what it asks the save dialog, what it writes where the reader
// chose, the question it asks before it replaces files, and that nothing is written when the
// reader cancels or says no, the dialog fails, a file cannot be written or the page's arguments
// are wrong. The dialogs themselves are the backend's; here stand-ins answer for them.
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
  // The random suffix keeps two runs on one machine out of each other's folder, which `TearDown`
  // deletes whole.
  fs::path folder = fs::temp_directory_path() / ("quenlor-notes-" + std::to_string(std::random_device{}()));
  std::vector<std::pair<std::string, std::string>> asked;  // window label, suggested name
  // Three answers are possible: a path is the reader's choice, an empty optional is a cancelled
  // dialog and a `Failure` is a dialog that could not be shown. A test that leaves this alone gets
  // the cancelled one.
  Chosen answer = std::optional<fs::path>();
  std::vector<std::pair<std::string, std::string>> confirmed;  // window label, question
  // Yes by default, so a test about refusing to replace has to set this to false.
  bool replace = true;

  void SetUp() override { fs::create_directories(folder); }
  void TearDown() override { fs::remove_all(folder); }

  // Calls notes:export from window "main" and returns the page's answer as text.
  std::string call(nlohmann::json args) {
    auto handler = notes_module(
        [this](std::string_view label, const std::string& name, SavePathAnswer done) {
          asked.emplace_back(std::string(label), name);
          done(answer);
        },
        [this](std::string_view label, const std::string& question, ConfirmAnswer done) {
          confirmed.emplace_back(std::string(label), question);
          done(replace);
        });
    std::optional<Result<nlohmann::ordered_json>> got;
    bridge::Caller caller;
    caller.window_label = "main";
    handler(bridge::Invocation{"notes:export", std::move(args), caller,
                               bridge::Responder([&](Result<nlohmann::ordered_json> outcome) { got = outcome; })},
            std::make_shared<test_support::RecordingApp>());
    // Keeps an invocation that nobody answered apart from one that was rejected.
    if (!got) return "<unanswered>";
    return got->ok() ? got->value().dump() : "rejected: " + got->error().message;
  }

  // Subfolders are listed as well as files, and anything left over from writing would show up here
  // too.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(utf8(entry.path().filename()));
    // A directory iterator gives no fixed order, so the names are sorted before tests compare them
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

const nlohmann::json kArgs = {{"name", "书签与笔记.json"}, {"json", "{\"entries\":[]}"}, {"html", "<p>引文</p>"}};

TEST_F(ExportTest, WritesTheJsonWhereTheReaderChoseAndTheReadablePageBesideIt) {
  const auto chosen = folder / u8"我的笔记.json";
  answer = std::optional<fs::path>(chosen);
  // A rejection is plain text and not JSON, so parsing throws and fails the test here instead of
  // at a misleading comparison below.
  const auto reply = nlohmann::json::parse(call(kArgs));
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{{"main", "书签与笔记.json"}}));
  EXPECT_EQ(reply["json"], utf8(chosen));
  EXPECT_EQ(reply["html"], utf8(folder / u8"我的笔记.html"));
  EXPECT_EQ(file_text(chosen), "{\"entries\":[]}");
  EXPECT_EQ(file_text(folder / u8"我的笔记.html"), "<p>引文</p>");
  EXPECT_EQ(files(), (std::vector<std::string>{"我的笔记.html", "我的笔记.json"}));
  EXPECT_TRUE(confirmed.empty());  // nothing was there to replace
}

// The extension is replaced by ".html", except when it is ".html" already: then "/d/a.html" would
// be its own readable copy and the page would overwrite the JSON, so a second ".html" is added.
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

// `answer` keeps its default, the cancelled dialog. A cancel is no error: the page gets null.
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
  // Each entry breaks the arguments in one way: no object, no name, an empty name, a name with a
  // folder in it, a number for a text, no "html", and a name of 300 characters.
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
  // `asked` gathers over the whole loop, so one check at the end covers each of the refused calls.
  EXPECT_TRUE(asked.empty());
}

TEST_F(ExportTest, SaysWhichFileCouldNotBeWrittenAndLeavesNoPartialFile) {
  // The folder "missing" does not exist, so the write has to fail.
  answer = std::optional<fs::path>(folder / "missing" / "a.json");
  const auto reply = call(kArgs);
  // The expected text stops at the opening bracket because the reason that follows comes from the
  // system and differs between platforms. The fixed ending is checked separately.
  const auto told = "rejected: 无法写入文件：" + utf8(folder / "missing" / "a.json") + "（";
  EXPECT_EQ(reply.substr(0, told.size()), told) << reply;
  EXPECT_TRUE(reply.ends_with("）。没有改动任何文件。")) << reply;
  // Since folders are listed too, this also shows that "missing" was not created on the way.
  EXPECT_TRUE(files().empty());
}

// Before it replaces anything the reader is asked, in front of the calling window, with both
// files named and those already there marked.
TEST_F(ExportTest, AsksNamingBothFilesWhenEitherIsThere) {
  const auto json = folder / "a.json";
  const auto html = folder / "a.html";
  const struct {
    bool json_there;
    bool html_there;
  } cases[] = {{true, false}, {false, true}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "json there " << c.json_there << ", html there " << c.html_there);
    // The case before has written both files, so without an empty folder the next one would find
    // files it did not ask for.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The stream is a temporary and closes at the end of the statement, so the old text is on disk
    // before the export runs.
    if (c.json_there) std::ofstream(json) << "旧的 JSON";
    if (c.html_there) std::ofstream(html) << "旧的页面";
    // The fixture lives through all the cases, so the earlier question must go before this one is
    // compared.
    confirmed.clear();
    answer = std::optional<fs::path>(json);
    EXPECT_NE(call(kArgs).find("a.html"), std::string::npos);
    // The mark follows only the file that exists. With only the JSON there, its line ends in the
    // mark and the page's line is the bare path.
    const std::string question = "导出会写入这两个文件，并替换其中已有的：\n\n" + utf8(json) +
                                 (c.json_there ? "（已存在）" : "") + "\n" + utf8(html) +
                                 (c.html_there ? "（已存在）" : "") + "\n\n要替换吗？";
    EXPECT_EQ(confirmed, (std::vector<std::pair<std::string, std::string>>{{"main", question}}));
    EXPECT_EQ(file_text(json), "{\"entries\":[]}");
    EXPECT_EQ(file_text(html), "<p>引文</p>");
    EXPECT_EQ(files(), (std::vector<std::string>{"a.html", "a.json"}));
  }
}

TEST_F(ExportTest, WritesNothingWhenTheReaderWillNotReplace) {
  // Only the page's name is taken, and the JSON would be new. The question is still asked, and a
  // no must hold back both files, not just the one that exists.
  std::ofstream(folder / "a.html") << "旧的页面";
  answer = std::optional<fs::path>(folder / "a.json");
  replace = false;
  EXPECT_EQ(call(kArgs), "null");
  EXPECT_EQ(confirmed.size(), 1U);
  EXPECT_EQ(file_text(folder / "a.html"), "旧的页面");
  EXPECT_EQ(files(), (std::vector<std::string>{"a.html"}));
}

// The page cannot be written (a folder has its name): the earlier export stays whole, the new
// JSON is not left beside an old page.
TEST_F(ExportTest, KeepsTheEarlierJsonWhenThePageCannotBeWritten) {
  std::ofstream(folder / "a.json") << "旧的 JSON";
  // A folder cannot be replaced by a regular file, which makes the page fail while the JSON alone
  // could have been written.
  fs::create_directory(folder / "a.html");
  answer = std::optional<fs::path>(folder / "a.json");
  const auto reply = call(kArgs);
  const auto told = "rejected: 无法写入文件：" + utf8(folder / "a.html") + "（";
  EXPECT_EQ(reply.substr(0, told.size()), told) << reply;
  EXPECT_TRUE(reply.ends_with("）。没有改动任何文件。")) << reply;
  EXPECT_EQ(file_text(folder / "a.json"), "旧的 JSON");
  // "a.html" here is the folder itself. Nothing else may be left, such as a half-finished copy of
  // either file.
  EXPECT_EQ(files(), (std::vector<std::string>{"a.html", "a.json"}));
}

// Links planted where a writer might put its temporary files, beside the chosen file and the page.
TEST_F(ExportTest, WritesThroughNoLinkBesideTheChosenFile) {
  // Both links point at this file, so a writer that opened one of their names would follow the
  // link and overwrite the text checked below.
  const auto victim = folder / "victim";
  std::ofstream(victim) << "别人的文件";
  // Creating a symbolic link can need a right the user lacks, as on Windows. The error code keeps
  // that from throwing, and the test is skipped.
  std::error_code refused;
  for (const char* name : {"a.json.partial", "a.html.partial"}) {
    fs::create_symlink(victim, folder / name, refused);
    if (refused) GTEST_SKIP() << "no symbolic links here: " << refused.message();
  }
  answer = std::optional<fs::path>(folder / "a.json");
  EXPECT_NE(call(kArgs).find("a.html"), std::string::npos);
  EXPECT_EQ(file_text(victim), "别人的文件");
  EXPECT_EQ(file_text(folder / "a.json"), "{\"entries\":[]}");
  EXPECT_EQ(file_text(folder / "a.html"), "<p>引文</p>");
  // The links must survive as links: the export neither replaced them nor removed them when it
  // tidied up.
  EXPECT_TRUE(fs::is_symlink(folder / "a.json.partial"));
  EXPECT_TRUE(fs::is_symlink(folder / "a.html.partial"));
}

TEST_F(ExportTest, ReplacesAnEarlierExportOfTheSameNameOnceTheReaderAgrees) {
  std::ofstream(folder / "a.json") << "old";
  answer = std::optional<fs::path>(folder / "a.json");
  EXPECT_NE(call(kArgs).find("a.json"), std::string::npos);
  // One question covers both files, though only the JSON was there before.
  EXPECT_EQ(confirmed.size(), 1U);
  EXPECT_EQ(file_text(folder / "a.json"), "{\"entries\":[]}");
  EXPECT_EQ(files(), (std::vector<std::string>{"a.html", "a.json"}));
}

}  // namespace
}  // namespace quenlor::shell
