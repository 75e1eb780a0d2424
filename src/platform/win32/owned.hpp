#pragma once
// Owners for Win32 handles and for the memory system calls hand to the caller to free, each
// with the release function its documentation names.

#include "util/owned.hpp"

#include <windows.h>
#include <objbase.h>

namespace quenlor::platform::win32 {

using OwnedHandle = util::Owned<void, CloseHandle>;
template <typename T>
using LocalMemory = util::Owned<T, LocalFree>;
template <typename T>
using GlobalMemory = util::Owned<T, GlobalFree>;
template <typename T>
using CoTaskMemory = util::Owned<T, CoTaskMemFree>;
using CoTaskString = CoTaskMemory<wchar_t>;

// The text a Windows or WebView2 call hands out through a wchar_t** out-parameter (allocated with
// CoTaskMemAlloc), given `call` that makes it; null when the call failed or gave none.
template <typename Call>
CoTaskString co_task_text(Call&& call) {
  wchar_t* raw = nullptr;
  const HRESULT result = call(&raw);
  CoTaskString text(raw);
  if (FAILED(result)) text.reset();
  return text;
}

}  // namespace quenlor::platform::win32
