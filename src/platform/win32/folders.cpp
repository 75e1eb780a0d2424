/*
 * Asks Windows for the desktop and temporary folders and creates new folders with random names.
 * Paths are UTF-16 inside and narrowed only for failure messages.
 */
#include "platform/folders.hpp"

#include "platform/win32/owned.hpp"
#include "platform/win32/utf16.hpp"

#include <windows.h>
#include <bcrypt.h>
#include <objbase.h>
#include <shlobj.h>

#include <array>

namespace quenlor::platform {

std::optional<std::filesystem::path> desktop_folder() {
  // No flags: the folder as the shell reports it, whether or not it exists yet.
  const auto path =
      win32::co_task_text([](wchar_t** out) { return SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, out); });
  if (!path) return std::nullopt;
  // The path gets its own copy of the text, since `path` frees the shell's memory on return.
  return std::filesystem::path(std::wstring(path.get()));
}

Result<std::filesystem::path> temp_folder() {
  std::array<wchar_t, MAX_PATH + 2> buffer{};
  const DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  // On success the length leaves out the closing null; a length above the buffer's size is the
  // size that would have been needed, and the buffer then holds no usable path.
  if (length == 0 || length > buffer.size()) {
    return Failure{"cannot find the temporary folder: " + win32::error_text(GetLastError())};
  }
  return std::filesystem::path(std::wstring(buffer.data(), length));
}

Result<std::filesystem::path> make_unique_folder(const std::filesystem::path& parent, std::string_view prefix) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::filesystem::path candidate;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::array<unsigned char, 6> random{};
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, random.data(), static_cast<ULONG>(random.size()),
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      return Failure{"cannot create a folder in " + win32::narrow(parent.wstring()) + ": no random numbers"};
    }
    std::string name(prefix);
    // The divisor is 62, as sizeof also counts the closing null. A byte of 200 gives 200 % 62 =
    // 14, the letter "o".
    for (const unsigned char byte : random)
      name += kAlphabet[byte % (sizeof kAlphabet - 1)];
    candidate = parent / win32::widen(name);
    // Creating the folder is itself the test for a free name, so no other process can take it
    // between a check and the creation. Only a name already taken leads to another try; a missing
    // parent, for example, fails at once.
    if (CreateDirectoryW(candidate.c_str(), nullptr)) return candidate;
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) {
      return Failure{"cannot create the folder " + win32::narrow(candidate.wstring()) + ": " +
                     win32::error_text(error)};
    }
  }
  return Failure{"cannot create a unique folder in " + win32::narrow(parent.wstring())};
}

}  // namespace quenlor::platform
