// Files written together: old files replaced only once every new one is on disk, nothing changed
// and nothing left behind when one of them fails, and no link at a name it uses followed.
#include "platform/files_together.hpp"
#include "platform/folders.hpp"
#include "support/file_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quenlor::platform {
namespace {

namespace fs = std::filesystem;

using test_support::utf8_path;

using test_support::file_text;
using test_support::utf8;

// Whether `path` names a link (mingw's library sees none on Windows).
bool is_link(const fs::path& path) {
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
  return fs::is_symlink(fs::symlink_status(path));
#endif
}

void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class FilesTogether : public ::testing::Test {
 protected:
  void SetUp() override {
    auto temp = temp_folder();
    ASSERT_TRUE(temp.ok()) << temp.error().message;
    auto made = make_unique_folder(temp.value(), "一起写 ");
    ASSERT_TRUE(made.ok()) << made.error().message;
    folder_ = made.value();
    json_ = folder_ / utf8_path("笔记.json");
    html_ = folder_ / utf8_path("笔记.html");
  }
  void TearDown() override {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }

  // The names in the folder, sorted, links marked "@".
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_))
      found.push_back(utf8(entry.path().filename()) + (is_link(entry.path()) ? "@" : ""));
    std::sort(found.begin(), found.end());
    return found;
  }

  std::optional<FilesFailure> write_both(const TemporaryNames& temporary = random_temporary_name) {
    const NewFile files[] = {{json_, "新的 JSON"}, {html_, "<p>新的页面</p>"}};
    return write_files_together(files, temporary);
  }

  // Makes a symbolic link, or says why the system here cannot (Wine 8 has none; Windows makes
  // them without privileges in developer mode). The C++ library's own has no Windows side in mingw.
  bool link(const fs::path& to, const fs::path& at) {
#ifdef _WIN32
    // Wine 8's answers success and makes nothing: the link is looked for.
    const bool made =
        CreateSymbolicLinkW(at.c_str(), to.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) && is_link(at);
    if (!made) link_refused_ = "CreateSymbolicLinkW made no link (error " + std::to_string(GetLastError()) + ")";
    return made;
#else
    std::error_code error;
    fs::create_symlink(to, at, error);
    if (error) link_refused_ = error.message();
    return !error;
#endif
  }

  fs::path folder_;
  fs::path json_;
  fs::path html_;
  std::string link_refused_;
};

TEST_F(FilesTogether, ReplacesTheOldFilesOnlyOnceBothNewOnesAreOnDisk) {
  write(json_, "旧的 JSON");
  write(html_, "旧的页面");
  // The names are asked for as each step begins: the two temporary files, then the two second
  // names for the old files, which are asked for after both new files are complete.
  int asked = 0;
  std::vector<std::string> seen;
  const auto hand_out = [&] {
    ++asked;
    seen.push_back(file_text(json_) + "|" + file_text(html_));
    if (asked == 3) {
      seen.push_back(file_text(folder_ / utf8_path(".笔记.json.1.partial")) + "|" +
                     file_text(folder_ / utf8_path(".笔记.html.2.partial")));
    }
    return std::to_string(asked);
  };
  const auto failed = write_both(hand_out);
  ASSERT_FALSE(failed) << failed->reason;
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(seen, (std::vector<std::string>{"旧的 JSON|旧的页面", "旧的 JSON|旧的页面", "旧的 JSON|旧的页面",
                                            "新的 JSON|<p>新的页面</p>", "旧的 JSON|旧的页面"}));
  EXPECT_EQ(file_text(json_), "新的 JSON");
  EXPECT_EQ(file_text(html_), "<p>新的页面</p>");
  EXPECT_EQ(names(), (std::vector<std::string>{"笔记.html", "笔记.json"}));
}

TEST_F(FilesTogether, WritesNewFilesWhereThereWereNone) {
  const auto failed = write_both();
  ASSERT_FALSE(failed) << failed->reason;
  EXPECT_EQ(file_text(json_), "新的 JSON");
  EXPECT_EQ(file_text(html_), "<p>新的页面</p>");
  EXPECT_EQ(names(), (std::vector<std::string>{"笔记.html", "笔记.json"}));
}

TEST_F(FilesTogether, WhenTheSecondFailsBothOldFilesStayAndNothingIsLeft) {
  // The names are asked for as each step begins: 1 and 2 the temporary files, 3 and 4 the old
  // files' second names; a case spoils one step through the name it hands out.
  const auto second_partial = [this] { return folder_ / utf8_path(".笔记.html.2.partial"); };
  const struct {
    const char* what;
    bool html_is_folder;
    std::function<std::string(int)> name;
  } cases[] = {
      {"the second cannot be created", false,
       [](int asked) { return asked == 2 ? std::string("missing/x") : std::to_string(asked); }},
      {"the second's name is a folder", true, [](int asked) { return std::to_string(asked); }},
      {"the second cannot be renamed once the first is in", false,
       [&](int asked) {
         if (asked == 4) fs::remove(second_partial());
         return std::to_string(asked);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    write(json_, "旧的 JSON");
    if (c.html_is_folder) {
      fs::create_directory(html_);
      write(html_ / "里面", "文件夹里的");
    } else {
      write(html_, "旧的页面");
    }
    int asked = 0;
    const auto failed = write_both([&] { return c.name(++asked); });
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->path, html_);
    EXPECT_FALSE(failed->reason.empty());
    EXPECT_TRUE(failed->left_replaced.empty());
    EXPECT_EQ(file_text(json_), "旧的 JSON");
    if (c.html_is_folder)
      EXPECT_EQ(file_text(html_ / "里面"), "文件夹里的");
    else
      EXPECT_EQ(file_text(html_), "旧的页面");
    EXPECT_EQ(names(), (std::vector<std::string>{"笔记.html", "笔记.json"}));
  }
}

TEST_F(FilesTogether, FollowsNoLinkAtANameItCreatesOrReplaces) {
  const auto victim = folder_ / "victim";
  const auto nowhere = folder_ / "nowhere";  // a link that leads to no file yet must not make one
  write(victim, "别人的文件");
  write(json_, "旧的 JSON");
  // Each name's first try meets a link, planted where the random part is guessed.
  const char* traps[] = {".笔记.json.guess.partial", ".笔记.html.guess.partial", ".笔记.json.guess.old",
                         ".笔记.html.guess.old"};
  for (const char* trap : traps) {
    if (!link(trap == traps[1] ? nowhere : victim, folder_ / utf8_path(trap))) GTEST_SKIP() << link_refused_;
  }
  // The page's own name is a link to the victim too.
  ASSERT_TRUE(link(victim, html_)) << link_refused_;
  int asked = 0;
  const auto failed = write_both([&] { return ++asked % 2 == 1 ? std::string("guess") : std::to_string(asked); });
  ASSERT_FALSE(failed) << failed->reason;
  EXPECT_EQ(asked, 8);
  EXPECT_EQ(file_text(victim), "别人的文件");
  EXPECT_FALSE(fs::exists(nowhere));
  EXPECT_EQ(file_text(json_), "新的 JSON");
  EXPECT_EQ(file_text(html_), "<p>新的页面</p>");
  EXPECT_FALSE(is_link(html_));
  EXPECT_EQ(names(),
            (std::vector<std::string>{".笔记.html.guess.old@", ".笔记.html.guess.partial@", ".笔记.json.guess.old@",
                                      ".笔记.json.guess.partial@", "victim", "笔记.html", "笔记.json"}));
}

TEST_F(FilesTogether, TellsWhetherANameIsTakenWithoutFollowingALink) {
  EXPECT_FALSE(name_taken(json_));
  write(json_, "");
  EXPECT_TRUE(name_taken(json_));
  EXPECT_TRUE(name_taken(folder_));
  if (!link(folder_ / "nowhere", html_)) GTEST_SKIP() << link_refused_;
  EXPECT_TRUE(name_taken(html_));
}

}  // namespace
}  // namespace quenlor::platform
