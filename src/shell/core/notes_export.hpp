#pragma once
// The site's bookmarks and notes written to files the reader chooses: operation "notes:export"
// takes the JSON file's text and the readable page's text, asks where to save (the backend's
// save dialog, in front of the calling window) and writes the JSON there and the page beside it
// with the extension ".html". When either file is there already, the reader is asked first,
// with both named (the backend's confirmation dialog). Both files are written or neither.
// Nothing is written unless the reader chose a place and agreed to replace what is there.

#include "shell/core/confirmation.hpp"
#include "shell/shell.hpp"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quenlor::shell {

inline constexpr std::string_view kNotesModule = "notes";
inline constexpr std::array<std::string_view, 1> kNotesOperations = {"notes:export"};
// The save dialog's title on every platform.
inline constexpr const char* kNotesExportTitle = "导出书签与笔记";

// The chosen file, nullopt when the reader cancelled, or why no dialog could be shown.
using SavePathAnswer = std::function<void(Result<std::optional<std::filesystem::path>>)>;

// Asks the reader where to save a file, suggesting `suggested_name`, in front of window
// `window_label`; called on the main thread, and `done` is called there later, once.
using SaveDialog =
    std::function<void(std::string_view window_label, const std::string& suggested_name, SavePathAnswer done)>;

// The backend's own save dialog (gtk/save_dialog.cpp, win32/save_dialog.cpp).
void ask_save_path(std::string_view window_label, const std::string& suggested_name, SavePathAnswer done);

// The readable page's file beside the chosen JSON file.
std::filesystem::path readable_copy_path(const std::filesystem::path& chosen);

// The question asked before files are replaced, naming both; nullopt when neither is there.
std::optional<std::string> replace_question(const std::filesystem::path& chosen);

// Writes both files or neither; answers {"json": path, "html": path} in UTF-8.
Result<nlohmann::ordered_json> write_export(const std::filesystem::path& chosen, const std::string& json,
                                            const std::string& html);

// The module's handler over the dialogs `ask` and `confirm` (tests pass their own).
Handler notes_module(SaveDialog ask, ConfirmDialog confirm);

}  // namespace quenlor::shell
