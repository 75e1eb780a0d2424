#pragma once
// A small file that one process holds while it works on what the file describes: created
// exclusively and never through a link, locked by the process that created it for as long as
// that process keeps it, so that another process can tell a live holder from one that has gone
// (the system lets go of a lock when its process ends, however it ends).

#include "util/result.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace quenlor::platform {

class HeldFile {
 public:
  HeldFile(std::filesystem::path path, long handle, std::string contents);
  HeldFile(HeldFile&& other) noexcept;
  HeldFile& operator=(HeldFile&& other) noexcept;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile();  // lets go of the file; it stays on disk

  const std::filesystem::path& path() const { return path_; }
  const std::string& contents() const { return contents_; }
  // Removes the file's name while it is still held, then lets go of it.
  void remove();

 private:
  void release();
  std::filesystem::path path_;
  long handle_ = -1;
  std::string contents_;
};

// Creates `path` holding `contents` and holds it. The text is written to a hidden name beside it,
// created exclusively and without following a link, locked, flushed, and only then given the name
// `path` by a step that fails when anything has that name already (a file, or a link pointing
// anywhere): another process never finds the file unlocked or half-written, and a link planted in
// its place is never written through.
Result<HeldFile> create_held_file(const std::filesystem::path& path, const std::string& contents);

// `path` held by this process, when it is a file (not a link) that no living process holds:
// its creator has gone without removing it. Nullopt when there is no such file, when it is a
// link, or when its holder lives.
std::optional<HeldFile> take_abandoned_file(const std::filesystem::path& path);

// The contents of the file `path` (up to 64 KiB), not followed through a link. Nullopt when
// there is none or it cannot be read.
std::optional<std::string> read_small_file(const std::filesystem::path& path);

}  // namespace quenlor::platform
