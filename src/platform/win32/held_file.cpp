// Windows copies are updated by their installer and never leave a start marker, so nothing here
// creates or takes one. Were they to: CreateFileW with CREATE_NEW and
// FILE_FLAG_OPEN_REPARSE_POINT creates the file without following a link, a handle opened
// without FILE_SHARE_WRITE or FILE_SHARE_DELETE is the lock (the system closes it when the
// process ends), and CreateHardLinkW gives the finished file its name or fails when the name is
// taken.
#include "platform/held_file.hpp"

#include <utility>

namespace quenlor::platform {

HeldFile::HeldFile(std::filesystem::path path, long handle, std::string contents)
    : path_(std::move(path)), handle_(handle), contents_(std::move(contents)) {}

HeldFile::HeldFile(HeldFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, -1)), contents_(std::move(other.contents_)) {}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  path_ = std::move(other.path_);
  handle_ = std::exchange(other.handle_, -1);
  contents_ = std::move(other.contents_);
  return *this;
}

HeldFile::~HeldFile() = default;

void HeldFile::release() { handle_ = -1; }

void HeldFile::remove() { release(); }

Result<HeldFile> create_held_file(const std::filesystem::path&, const std::string&) {
  return Failure{"start markers are not used on Windows, where the installer updates the program"};
}

std::optional<HeldFile> take_abandoned_file(const std::filesystem::path&) { return std::nullopt; }

std::optional<std::string> read_small_file(const std::filesystem::path&) { return std::nullopt; }

}  // namespace quenlor::platform
