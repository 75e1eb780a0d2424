#pragma once
// The program's own confirmation dialog, shown by the backend in front of one of its windows: a
// question answered with "确定" or "取消", as the pages' confirmations are shown
// (gtk/script_dialogs.cpp, win32/script_dialogs.cpp).

#include <functional>
#include <string>
#include <string_view>

namespace quenlor::shell {

// True when the reader pressed "确定"; false for "取消" or a dialog closed any other way.
using ConfirmAnswer = std::function<void(bool)>;

// Asks `question` in front of window `window_label` (or of no window when there is none by that
// name); called on the main thread, and `done` is called there later, once.
using ConfirmDialog =
    std::function<void(std::string_view window_label, const std::string& question, ConfirmAnswer done)>;

// The backend's own confirmation dialog.
void ask_confirmation(std::string_view window_label, const std::string& question, ConfirmAnswer done);

}  // namespace quenlor::shell
