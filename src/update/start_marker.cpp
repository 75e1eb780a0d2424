#include "update/start_marker.hpp"

#include "platform/installer.hpp"

#include <cstdio>
#include <optional>
#include <string_view>

namespace quenlor::update {
namespace {

// A name the marker may give: one hidden file in the program's own folder.
bool plain_hidden_name(std::string_view name) {
  return name.size() > 1 && name.front() == '.' && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// The replacement a marker's text names ("<kept name>\n<fresh name>\n"); nullopt for any other
// text, such as the empty marker that earlier versions wrote.
std::optional<platform::Replacement> named_replacement(const std::filesystem::path& program, std::string_view text) {
  const auto first = text.find('\n');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = text.find('\n', first + 1);
  if (second == std::string_view::npos || second + 1 != text.size()) return std::nullopt;
  const std::string_view kept = text.substr(0, first);
  const std::string_view fresh = text.substr(first + 1, second - first - 1);
  if (!plain_hidden_name(kept) || !plain_hidden_name(fresh)) return std::nullopt;
  const auto folder = program.parent_path();
  return platform::Replacement{program, folder / std::string(fresh), folder / std::string(kept)};
}

}  // namespace

std::filesystem::path start_marker(const std::filesystem::path& program) {
  return program.parent_path() / ("." + program.filename().string() + "-update-unconfirmed");
}

Result<platform::HeldFile> mark_unconfirmed(const platform::Replacement& replacement) {
  return platform::create_held_file(start_marker(replacement.target), replacement.kept.filename().string() + "\n" +
                                                                          replacement.fresh.filename().string() + "\n");
}

Result<bool> roll_back(const platform::Replacement& replacement, platform::HeldFile& marker) {
  auto restored = platform::restore_program_file(replacement);
  if (!restored.ok()) return restored.error();  // the marker stays: the next start tries again
  marker.remove();
  return restored.value() == platform::Restored::Back;
}

void confirm_update(const std::filesystem::path& program) {
  const auto marker = start_marker(program);
  const auto text = platform::read_small_file(marker);
  if (!text) return;
  std::error_code ignored;
  const auto replacement = named_replacement(program, *text);
  if (!replacement) {
    // An earlier version's marker, which only says that its watcher waits for this page.
    if (text->empty()) std::filesystem::remove(marker, ignored);
    return;
  }
  // The old program, still watching, would not be the one to confirm the new.
  if (!platform::runs_program_file(program)) return;
  if (platform::drop_kept_program_file(*replacement)) std::filesystem::remove(marker, ignored);
}

void report_started_well() {
  const auto program = platform::running_executable();
  if (program.ok()) confirm_update(program.value());
}

bool settle_unconfirmed_update(const std::filesystem::path& program) {
  auto marker = platform::take_abandoned_file(start_marker(program));
  if (!marker) return false;
  const auto replacement = named_replacement(program, marker->contents());
  if (!replacement) {
    // An earlier version's empty marker belongs to a watcher that does not hold it; its first
    // page removes it. Anything else there is no marker of ours.
    if (!marker->contents().empty()) marker->remove();
    return false;
  }
  auto rolled_back = roll_back(*replacement, *marker);
  if (!rolled_back.ok()) {
    std::fprintf(stderr, "[Updater] cannot put the previous version back: %s\n", rolled_back.error().message.c_str());
    return false;
  }
  if (rolled_back.value()) {
    std::fprintf(stderr, "[Updater] the new version was never confirmed; the previous version is back in place\n");
  }
  return rolled_back.value() && !platform::runs_program_file(program);
}

void settle_at_start() {
  const auto program = platform::running_executable();
  if (!program.ok() || !settle_unconfirmed_update(program.value())) return;
  const Failure failure = platform::restart_as(program.value(), platform::own_arguments());
  std::fprintf(stderr, "[Updater] %s\n", failure.message.c_str());
}

}  // namespace quenlor::update
