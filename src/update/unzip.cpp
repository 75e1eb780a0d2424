/*
 * Unpacks a zip archive held in memory into a folder with libzip, one entry after another in
 * archive order. Each name goes through target_of() before anything is created for it, and the
 * first error in reading, naming or writing ends the work with a Failure. Entries written before
 * that stay on disk, so a failed call can leave a partly filled folder.
 */
#include "update/unzip.hpp"

#include "util/owned.hpp"

#include <zip.h>

#include <fstream>
#include <string>
#include <vector>

namespace quenlor::update {
namespace {

// Read-only: nothing is written back, so the archive is discarded rather than closed.
using ZipArchive = util::Owned<zip_t, zip_discard>;
using ZipEntry = util::Owned<zip_file_t, zip_fclose>;
// Copying is deleted because two copies would release the same error state.
struct ZipErrorGuard {
  zip_error_t value;
  ZipErrorGuard() { zip_error_init(&value); }
  ~ZipErrorGuard() { zip_error_fini(&value); }
  ZipErrorGuard(const ZipErrorGuard&) = delete;
  ZipErrorGuard& operator=(const ZipErrorGuard&) = delete;
};

Failure zip_failure(const std::string& what, const char* why) {
  return Failure{"cannot unpack the update archive: " + what + (why ? std::string(": ") + why : std::string())};
}

// The entry's place inside `folder`, or nullopt when its name would leave the folder.
std::optional<std::filesystem::path> target_of(const std::filesystem::path& folder, std::string_view name) {
  // Normalising first folds inner dots: "a/../b" becomes "b" and is accepted, while "a/../../b"
  // becomes "../b" and is refused by the loop below.
  const std::filesystem::path relative = std::filesystem::path(name).lexically_normal();
  if (name.empty() || relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) {
    return std::nullopt;
  }
  for (const auto& part : relative) {
    if (part == "..") return std::nullopt;
  }
  return folder / relative;
}

}  // namespace

Result<void> unpack_zip(std::span<const std::uint8_t> archive, const std::filesystem::path& folder) {
  ZipErrorGuard error;
  // The 0 leaves ownership of the bytes with the caller; libzip reads them in place, so they must
  // stay valid until `zip` is gone.
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error.value);
  if (source == nullptr) return zip_failure("cannot read the archive", zip_error_strerror(&error.value));
  ZipArchive zip(zip_open_from_source(source, ZIP_RDONLY, &error.value));
  if (!zip) {
    zip_source_free(source);  // still ours when opening failed
    return zip_failure("cannot open the archive", zip_error_strerror(&error.value));
  }
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    const auto i = static_cast<zip_uint64_t>(index);
    const char* raw_name = zip_get_name(zip.get(), i, ZIP_FL_ENC_GUESS);
    if (raw_name == nullptr) return zip_failure("unreadable entry name", zip_strerror(zip.get()));
    const std::string name = raw_name;
    const auto target = target_of(folder, name);
    if (!target) return zip_failure("entry \"" + name + "\" would be written outside the working folder", nullptr);
    std::error_code fs_error;
    if (name.ends_with('/')) {
      std::filesystem::create_directories(*target, fs_error);
      if (fs_error) return zip_failure("cannot create " + target->string(), fs_error.message().c_str());
      continue;
    }
    // An archive need not list a folder before the files in it, or at all.
    std::filesystem::create_directories(target->parent_path(), fs_error);
    if (fs_error) return zip_failure("cannot create " + target->parent_path().string(), fs_error.message().c_str());

    ZipEntry entry(zip_fopen_index(zip.get(), i, 0));
    if (!entry) return zip_failure("cannot read entry \"" + name + "\"", zip_strerror(zip.get()));
    // Truncating lets a later entry of the same name replace the earlier one.
    std::ofstream out(*target, std::ios::binary | std::ios::trunc);
    if (!out) return zip_failure("cannot write " + target->string(), nullptr);
    std::vector<char> buffer(64 * 1024);
    while (true) {
      const zip_int64_t read = zip_fread(entry.get(), buffer.data(), buffer.size());
      if (read < 0) return zip_failure("cannot read entry \"" + name + "\"", zip_file_strerror(entry.get()));
      if (read == 0) break;
      out.write(buffer.data(), static_cast<std::streamsize>(read));
    }
    // Closing flushes what is still buffered, so a full disk may show up just here. A write that
    // failed in the loop has left the stream in a failed state too, so one test covers both.
    out.close();
    if (!out) return zip_failure("cannot write " + target->string(), nullptr);

    // Keep the execute bits an archive made on a POSIX system records.
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip.get(), i, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
      // The upper 16 bits hold the POSIX mode: 0x81ED0000 gives 0100755, of which the mask keeps
      // 0111. A 0644 file yields 0 and gains nothing.
      const auto mode = static_cast<std::filesystem::perms>((attributes >> 16) & 0111);
      std::filesystem::permissions(*target, mode, std::filesystem::perm_options::add, fs_error);
    }
  }
  return {};
}

}  // namespace quenlor::update
