#include "platform/files_together.hpp"

#include "platform/file_steps.hpp"

#include <random>

namespace quenlor::platform {

namespace {

using file_steps::Step;

// How many names are tried before a step gives up: a name is only taken by chance, or by
// someone who guesses the random part.
constexpr int kNameTries = 16;

// A free name beside `target` ("." + its name + "." + the random part + `ending`), on which
// `step` succeeds; the last failure when none does.
template <typename Step_>
std::optional<std::filesystem::path> beside(const std::filesystem::path& target, std::string_view ending,
                                            const TemporaryNames& names, Step_&& step, std::string& reason) {
  for (int i = 0; i < kNameTries; ++i) {
    // Joined as paths: the target's own name may be any text the system allows.
    std::filesystem::path leaf(".");
    leaf += target.filename();
    leaf += "." + names() + std::string(ending);
    const auto name = target.parent_path() / leaf;
    const Step failed = step(name);
    if (!failed) return name;
    reason = failed->reason;
    if (!failed->name_taken) break;
  }
  return std::nullopt;
}

// One file of the group on its way in.
struct Placing {
  const NewFile* file;
  std::filesystem::path fresh;                // the temporary file with the new text
  std::optional<std::filesystem::path> kept;  // the old file's second name, while there is one
  bool placed = false;                        // the new file has the target's name
};

// Puts the old files of `group` back where they were and removes every temporary name; what
// could not be put back is said in `failure`.
void undo(std::vector<Placing>& group, FilesFailure& failure) {
  for (auto& one : group) {
    const auto& target = one.file->path;
    if (!one.placed) file_steps::remove_name(one.fresh);
    if (one.kept) {
      // Renamed back also where the target kept its old file: then both are names of one file,
      // or the move to the second name took the target's.
      const Step back = file_steps::rename_over(*one.kept, target);
      if (back && (one.placed || !name_taken(target))) {
        failure.left_replaced.push_back({target, one.kept});
        continue;
      }
      file_steps::remove_name(*one.kept);
    } else if (one.placed) {
      file_steps::remove_name(target);
      if (name_taken(target)) failure.left_replaced.push_back({target, std::nullopt});
    }
  }
}

}  // namespace

std::string random_temporary_name() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name(12, 'x');
  for (char& c : name)
    c = kLetters[random() % kLetters.size()];
  return name;
}

std::optional<FilesFailure> write_files_together(std::span<const NewFile> files, const TemporaryNames& names) {
  std::vector<Placing> group;
  group.reserve(files.size());
  std::string reason;
  const auto stop = [&group, &reason](const NewFile& at) {
    FilesFailure failure{at.path, reason, {}};
    undo(group, failure);
    return failure;
  };
  // Every new text on disk first, under names nothing else has.
  for (const auto& file : files) {
    const auto fresh = beside(
        file.path, ".partial", names,
        [&file](const std::filesystem::path& name) { return file_steps::create_new_file(name, file.text); }, reason);
    if (!fresh) return stop(file);
    group.push_back({&file, *fresh, std::nullopt, false});
  }
  // Then a second name for each old file, until every new one is in.
  for (auto& one : group) {
    const auto& target = one.file->path;
    if (!name_taken(target)) continue;
    one.kept = beside(
        target, ".old", names,
        [&target](const std::filesystem::path& name) { return file_steps::keep_as(target, name); }, reason);
    if (!one.kept) return stop(*one.file);
  }
  // Then each new file in its target's place.
  for (auto& one : group) {
    if (const Step failed = file_steps::rename_over(one.fresh, one.file->path)) {
      reason = failed->reason;
      return stop(*one.file);
    }
    one.placed = true;
  }
  for (const auto& one : group) {
    if (one.kept) file_steps::remove_name(*one.kept);
  }
  return std::nullopt;
}

}  // namespace quenlor::platform
