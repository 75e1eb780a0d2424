// Reads the built reader's resources the way Windows does (the file's properties, the loader's
// manifest, the shell's icon) and its PE header.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

const wchar_t* reader() {
  static const std::wstring path = [] {
    const std::string narrow = QUENLOR_READER_EXE;
    return std::wstring(narrow.begin(), narrow.end());  // an ASCII build path
  }();
  return path.c_str();
}

class VersionInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(reader(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource";
    data_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(reader(), 0, size, data_.data()));
  }
  std::wstring text(const wchar_t* name) {
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    wchar_t* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data_.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) || !value) return L"?";
    return std::wstring(value, length > 0 ? length - 1 : 0);
  }
  std::vector<char> data_;
};

TEST_F(VersionInfo, NumbersAndTextsAreThoseOfTheRecord) {
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, (31u << 16) | 36u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, (31u << 16) | 36u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  // The record's version texts lag one release behind its numbers; both are what it states.
  EXPECT_EQ(text(L"FileVersion"), L"31.35.0");
  EXPECT_EQ(text(L"ProductVersion"), L"31.35.0");
  EXPECT_EQ(text(L"ProductName"), L"Quenlor");
  EXPECT_EQ(text(L"FileDescription"), L"Quenlor");
  EXPECT_EQ(text(L"CompanyName"), L"zelk");
}

struct Module {
  HMODULE handle = LoadLibraryExW(reader(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ~Module() {
    if (handle) FreeLibrary(handle);
  }
};

std::string resource_bytes(HMODULE module, LPCWSTR type, LPCWSTR name) {
  HRSRC found = FindResourceW(module, name, type);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const auto* bytes = static_cast<const char*>(LockResource(loaded));
  return bytes ? std::string(bytes, SizeofResource(module, found)) : std::string();
}

TEST(Manifest, AsksForPerMonitorDpiUtf8AndCommonControls) {
  Module module;
  ASSERT_TRUE(module.handle);
  const std::string manifest = resource_bytes(module.handle, RT_MANIFEST, MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty());
  for (const char* needle : {"<dpiAwareness", "PerMonitorV2", "true/pm", "<activeCodePage", ">UTF-8<",
                             "Microsoft.Windows.Common-Controls", "version=\"6.0.0.0\"", "level=\"asInvoker\""}) {
    EXPECT_NE(manifest.find(needle), std::string::npos) << needle;
  }
}

TEST(Icon, IsTheApplicationIconWithAllItsSizes) {
  Module module;
  ASSERT_TRUE(module.handle);
  const std::string group = resource_bytes(module.handle, RT_GROUP_ICON, MAKEINTRESOURCEW(1));
  ASSERT_GE(group.size(), 6u);
  std::ifstream ico(QUENLOR_ICON_FILE, std::ios::binary);
  char header[6] = {};
  ico.read(header, sizeof header);
  // ICONDIR: reserved, type 1, image count, the same in the group resource.
  EXPECT_EQ(group.substr(0, 6), std::string(header, 6));
  EXPECT_NE(LoadImageW(module.handle, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0), nullptr);
}

TEST(PeHeader, IsAGuiProgramFor64BitWindows) {
  std::ifstream file(QUENLOR_READER_EXE, std::ios::binary);
  IMAGE_DOS_HEADER dos{};
  file.read(reinterpret_cast<char*>(&dos), sizeof dos);
  ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
  IMAGE_NT_HEADERS64 nt{};
  file.seekg(dos.e_lfanew);
  file.read(reinterpret_cast<char*>(&nt), sizeof nt);
  ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
  EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
  EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
  // The main thread keeps the default 1 MiB stack; the context gets its 8 MiB thread.
  EXPECT_EQ(nt.OptionalHeader.SizeOfStackReserve, 1u << 20);
}

}  // namespace
