// Reads the built reader's resources the way Windows does (the file's properties, the loader's
// manifest, the shell's icon) and its PE header.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cstddef>
#include <fstream>
#include <iterator>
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

// A number of an icon directory (Windows is little-endian: read as it lies).
template <typename Number>
Number number_at(const std::string& bytes, std::size_t at) {
  Number value{};
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// Each image of the icon file is in the program, as the shell reads it: the group resource lists
// the images as the file's directory does (size, colours, planes, bits, byte count, each 12 bytes
// alike) and names an icon resource holding those bytes. Read with the resource calls only: the
// user-interface library would make Wine start a desktop for nothing.
TEST(Icon, IsTheApplicationIconWithAllItsSizes) {
  Module module;
  ASSERT_TRUE(module.handle);
  const std::string group = resource_bytes(module.handle, RT_GROUP_ICON, MAKEINTRESOURCEW(1));
  std::ifstream ico_file(QUENLOR_ICON_FILE, std::ios::binary);
  const std::string ico((std::istreambuf_iterator<char>(ico_file)), std::istreambuf_iterator<char>());
  ASSERT_GE(group.size(), 6u);
  ASSERT_GE(ico.size(), 6u);
  // ICONDIR: reserved, type 1, image count, the same in the group resource.
  ASSERT_EQ(group.substr(0, 6), ico.substr(0, 6));
  const std::size_t images = number_at<std::uint16_t>(ico, 4);
  EXPECT_GE(images, 1u);
  // The file's entries are 16 bytes (ending in the image's offset), the group's 14 (ending in the
  // icon resource's number).
  ASSERT_GE(group.size(), 6 + images * 14);
  ASSERT_GE(ico.size(), 6 + images * 16);
  for (std::size_t i = 0; i < images; ++i) {
    const std::size_t in_group = 6 + i * 14;
    const std::size_t in_file = 6 + i * 16;
    EXPECT_EQ(group.substr(in_group, 12), ico.substr(in_file, 12)) << "image " << i;
    const std::uint32_t length = number_at<std::uint32_t>(ico, in_file + 8);
    const std::uint32_t offset = number_at<std::uint32_t>(ico, in_file + 12);
    ASSERT_LE(std::size_t{offset} + length, ico.size()) << "image " << i;
    const std::string image =
        resource_bytes(module.handle, RT_ICON, MAKEINTRESOURCEW(number_at<std::uint16_t>(group, in_group + 12)));
    EXPECT_EQ(image, ico.substr(offset, length)) << "image " << i;
  }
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
