/*
 * Appends tagged lines to a log file and converts text between UTF-16 and UTF-8; a thread must be
 * marked before its lines can say ui.
 */
#include "call_log.hpp"

#include <windows.h>
#include <objbase.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace webview2_double {
namespace {

std::mutex log_mutex;
// Zero means not marked yet; no running Windows thread has that id, so until then every line says
// worker.
DWORD ui_thread = 0;

}  // namespace

void mark_ui_thread() {
  if (!ui_thread) ui_thread = GetCurrentThreadId();
}

bool on_ui_thread() { return GetCurrentThreadId() == ui_thread; }

void note(const char* format, ...) {
  char text[2048];
  va_list arguments;
  va_start(arguments, format);
  // Longer text is cut to 2047 bytes plus the null.
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  // Held from opening to closing, so that lines from several threads do not mix.
  const std::lock_guard lock(log_mutex);
  const char* path = std::getenv("QUENLOR_WEBVIEW2_LOG");
  FILE* file = path ? std::fopen(path, "ab") : nullptr;
  if (!file) return;
  std::fprintf(file, "%s %lu %s\n", on_ui_thread() ? "ui" : "worker", GetCurrentThreadId(), text);
  std::fclose(file);
}

std::string utf8(const wchar_t* text) {
  if (!text || !*text) return {};
  // The length -1 makes the count include the terminating null, which the resize below drops: a
  // lone U+00E9 gives 3, then 2.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(size) - 1);
  return out;
}

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  // Reads up to the first null, so text after an embedded one is lost.
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), size);
  out.resize(static_cast<std::size_t>(size) - 1);
  return out;
}

wchar_t* co_task_text(const std::wstring& text) {
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy) std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  return copy;
}

}  // namespace webview2_double
