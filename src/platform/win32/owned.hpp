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

}  // namespace quenlor::platform::win32
