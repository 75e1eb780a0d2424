#pragma once
// Text that a Windows or WebView2 call hands out through a wchar_t** out-parameter, allocated
// with CoTaskMemAlloc: held by one owner that frees it once and cannot be copied.

#include <windows.h>
#include <objbase.h>

#include "util/owned.hpp"

namespace quenlor::platform::win32 {

using CoTaskString = util::Owned<wchar_t, CoTaskMemFree>;

// The text `call` gives through the out-parameter it is passed; null when the call failed or
// gave none.
template <typename Call>
CoTaskString co_task_text(Call&& call) {
  wchar_t* raw = nullptr;
  const HRESULT result = call(&raw);
  CoTaskString text(raw);
  if (FAILED(result)) text.reset();
  return text;
}

}  // namespace quenlor::platform::win32
