#pragma once
// The stand-in's log: one line per call, naming the thread it came on ("ui" for the thread
// that created the environment, "worker" for any other, with the thread's id), appended to the
// file named by QUENLOR_WEBVIEW2_LOG.

#include <string>

namespace webview2_double {

void mark_ui_thread();
bool on_ui_thread();
void note(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

std::string utf8(const wchar_t* text);
std::wstring wide(const std::string& text);
// A copy the caller frees with CoTaskMemFree, as WebView2 hands out text.
wchar_t* co_task_text(const std::wstring& text);

}  // namespace webview2_double
