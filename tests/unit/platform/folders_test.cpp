/*
 * Checks the platform layer's folder, file, environment and installer helpers, mostly against
 * paths that mix Chinese characters and spaces. The fixture makes a fresh folder before each of
 * its tests and removes it with its contents afterwards, so files a test writes there need no
 * clean-up of their own. Names go in as UTF-8 through utf8_path and come back through path_text,
 * which lets the expectations compare plain byte strings. The installer test copies a probe
 * program into that folder, starts it and reads the report it leaves.
 */
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/installer.hpp"
#include "support/file_text.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quenlor::platform {
namespace {

namespace fs = std::filesystem;

using test_support::utf8_path;

// A folder with Chinese characters and spaces in its name, under the system's temporary folder.
class WideFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    auto temp = temp_folder();
    ASSERT_TRUE(temp.ok()) << temp.error().message;
    auto made = make_unique_folder(temp.value(), "平台 测试 ");
    ASSERT_TRUE(made.ok()) << made.error().message;
    folder_ = made.value();
  }
  void TearDown() override {
    // The error code overload keeps a failed removal from throwing. TearDown runs even when SetUp
    // stopped at an assertion, and folder_ is still empty then.
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }
  fs::path folder_;
};

// A missing file reads as an empty string, so the caller's comparison fails instead of throwing.
std::string read_all(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(Folders, TemporaryAndDesktopFoldersAreAbsolute) {
  auto temp = temp_folder();
  ASSERT_TRUE(temp.ok()) << temp.error().message;
  EXPECT_TRUE(temp.value().is_absolute());
  EXPECT_TRUE(fs::is_directory(temp.value()));
  const auto desktop = desktop_folder();
  ASSERT_TRUE(desktop.has_value());
  EXPECT_TRUE(desktop->is_absolute());
#ifdef _WIN32
  EXPECT_EQ(desktop->filename(), fs::path(L"Desktop"));
#endif
}

TEST_F(WideFolder, UniqueFoldersKeepTheirPrefixAndNeverCollide) {
  const std::string name = path_text(folder_.filename());
  EXPECT_EQ(name.rfind("平台 测试 ", 0), 0u) << name;
  // Sizes count UTF-8 bytes, not characters: the prefix is 6 + 1 + 6 + 1 = 14, so the whole name
  // has 20.
  EXPECT_EQ(name.size(), std::string("平台 测试 ").size() + 6);
  auto second = make_unique_folder(folder_.parent_path(), "平台 测试 ");
  ASSERT_TRUE(second.ok());
  EXPECT_NE(second.value(), folder_);
  // The fixture knows only its own folder, so this one is removed here.
  fs::remove(second.value());
}

TEST_F(WideFolder, FilesWithChineseNamesAndSpacesAreWrittenAndNamedInUtf8) {
  const fs::path file = folder_ / utf8_path("安装 包.exe");
  {
    // The inner scope destroys `out` before read_all opens the file; until then the two bytes may
    // still sit in the stream's buffer.
    File out = open_file(file, "wb");
    ASSERT_TRUE(out);
    ASSERT_EQ(std::fwrite("MZ", 1, 2, out.get()), 2u);
  }
  EXPECT_EQ(read_all(file), "MZ");
  const std::string text = path_text(file);
  EXPECT_NE(text.find("安装 包.exe"), std::string::npos) << text;
  EXPECT_FALSE(open_file(folder_ / "missing" / "x", "rb"));
}

TEST(Environment, ReadsValuesAsUtf8) {
  EXPECT_FALSE(environment_variable("QUENLOR_SURELY_UNSET_VARIABLE").has_value());
#ifdef _WIN32
  ASSERT_TRUE(SetEnvironmentVariableW(L"QUENLOR_TEST_VALUE", L"C:\\\u6587\u4EF6 \u5939"));
  EXPECT_EQ(environment_variable("QUENLOR_TEST_VALUE"), "C:\\文件 夹");
  const auto root = environment_variable("SYSTEMROOT");
  ASSERT_TRUE(root.has_value());
  EXPECT_TRUE(fs::exists(utf8_path(*root) / "System32")) << *root;
#else
  ASSERT_EQ(setenv("QUENLOR_TEST_VALUE", "/文件 夹", 1), 0);
  EXPECT_EQ(environment_variable("QUENLOR_TEST_VALUE"), "/文件 夹");
#endif
}

// The installer start as the update flow makes it: a program in a folder whose name has Chinese
// characters and spaces, a parameter text with switches, a quoted argument and Chinese text.
TEST_F(WideFolder, StartsAnInstallerWithItsParameterText) {
  const fs::path program = folder_ / utf8_path(std::string("更新 程序") + PROBE_SUFFIX);
  fs::copy_file(PROBE_PATH, program);
  const fs::path report = folder_ / utf8_path("报告 文件.txt");
  // The report path is quoted because it contains a space. The probe takes it as its first
  // argument and leaves it out of the report.
  const std::string parameters = "\"" + path_text(report) + "\" /P /R /UPDATE /ARGS \"a b\" 中文";
  ASSERT_TRUE(start_installer(program, parameters).ok());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The probe renames its finished report into place, so once the file exists it is complete. If
  // the deadline passes first, read_all gives "" and the comparison fails.
  while (!fs::exists(report) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(read_all(report), "/P\n/R\n/UPDATE\n/ARGS\na b\n中文\ndone\n");
}

TEST_F(WideFolder, AProgramThatCannotStartIsAFailureNamingIt) {
  const fs::path program = folder_ / utf8_path("不存在 的.exe");
  const auto failure = start_installer(program, "/P");
  ASSERT_FALSE(failure.ok());
  EXPECT_NE(failure.error().message.find("不存在 的.exe"), std::string::npos) << failure.error().message;
}

}  // namespace
}  // namespace quenlor::platform
