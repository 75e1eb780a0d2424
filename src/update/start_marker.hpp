#pragma once
// The start marker of a portable copy's update: beside the program while a new version that
// replaced it has not yet shown its first page, naming the replacement's hidden files (the old
// program kept under a second name, and the new file while it was written). The process that
// replaced the file holds the marker while it watches the new version; only the new version's
// first shown page confirms it. A new version that ends, hangs past the watch, or is left
// unconfirmed because the watching reader was closed has the old program put back: by the
// watching process, or at the latest by the next start of the program, whichever file is in
// place then. Confirmation removes the kept file, a roll-back renames it over the program:
// whichever of the two happens first decides, and the other then finds it gone.

#include "platform/held_file.hpp"
#include "platform/program_file.hpp"
#include "util/result.hpp"

#include <filesystem>

namespace quenlor::update {

// The marker's place beside `program`.
std::filesystem::path start_marker(const std::filesystem::path& program);

// Marks the update that `replacement` is about to make as unconfirmed, before any file is
// written, and holds the marker. Fails when anything (an earlier marker, a link) has its name.
Result<platform::HeldFile> mark_unconfirmed(const platform::Replacement& replacement);

// The watch ended without a confirmation: the old program goes back in place, unless the new
// version was confirmed first (false then); the marker is removed either way.
Result<bool> roll_back(const platform::Replacement& replacement, platform::HeldFile& marker);

// The running program has shown its first page: if it is the new version of an unconfirmed
// update of `program`, the kept old program and the marker go. Copies installed otherwise have
// no marker, and nothing happens.
void confirm_update(const std::filesystem::path& program);
void report_started_well();  // confirm_update for the running program's own file

// At start: a marker that no living process holds is an update left unconfirmed. The old
// program is put back and the marker removed; true when this process runs the replaced new
// version and so must start the old one instead.
bool settle_unconfirmed_update(const std::filesystem::path& program);

// settle_unconfirmed_update for the running program's file; when the old program is back, it
// runs in place of this process with the same arguments.
void settle_at_start();

}  // namespace quenlor::update
