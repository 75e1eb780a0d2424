#pragma once
// Files that change together or not at all: each new text is written in full to a temporary file
// of its own beside its target (created new, never through a link found at its name), and only
// once every one is on disk are they renamed over their targets, one after another. When a
// rename fails, the targets already replaced get their old files back.

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenlor::platform {

struct NewFile {
  std::filesystem::path path;
  std::string_view text;
};

// A target that was replaced but could not be given its old file back: the new file stays there,
// and the old one (if there was one) under `kept`.
struct LeftReplaced {
  std::filesystem::path target;
  std::optional<std::filesystem::path> kept;
};

// Why a group of files could not be written: the file it stopped at and the system's reason.
// Nothing of the group changed, and no temporary file is left, unless `left_replaced` says so.
struct FilesFailure {
  std::filesystem::path path;
  std::string reason;
  std::vector<LeftReplaced> left_replaced;
};

// The random part of the names of temporary files; tests pass their own to know the names.
using TemporaryNames = std::function<std::string()>;
std::string random_temporary_name();

// Writes every file of `files` (their targets in folders that exist), or none. A target that is
// a link is replaced by the new file, never written through. Nullopt when all were written.
std::optional<FilesFailure> write_files_together(std::span<const NewFile> files,
                                                 const TemporaryNames& names = random_temporary_name);

// Whether something (a file, a folder, a link, even one that leads nowhere) has this name.
bool name_taken(const std::filesystem::path& path);

}  // namespace quenlor::platform
