#include "platform/thread.hpp"

#include "platform/win32/owned.hpp"
#include "platform/win32/utf16.hpp"

#include <windows.h>
#include <process.h>

#include <memory>

namespace quenlor::platform {
namespace {

// Thread descriptions (Windows 10 1607 and later) are looked up at run time: this mingw's
// headers do not declare them.
template <typename F>
F kernel_function(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}
using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);

struct ThreadStart {
  std::wstring name;
  std::function<void()> body;
};

unsigned __stdcall thread_main(void* raw) {
  const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
  if (const auto set = kernel_function<SetDescription>("SetThreadDescription"))
    set(GetCurrentThread(), start->name.c_str());
  start->body();
  return 0;
}

}  // namespace

std::optional<std::string> run_with_stack(std::string_view name, std::size_t stack_bytes, std::function<void()> body) {
  if (stack_bytes > 0xFFFFFFFFu) return win32::error_text(ERROR_NOT_ENOUGH_MEMORY);
  auto start = std::make_unique<ThreadStart>(ThreadStart{win32::widen(name), std::move(body)});
  // _beginthreadex rather than CreateThread so the C runtime's per-thread state is set up.
  // The size is the stack's reservation, not its first commitment.
  const win32::OwnedHandle thread(
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), thread_main, start.get(),
                                              STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr)));
  if (!thread) return win32::error_text(GetLastError() != 0 ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY);
  start.release();  // owned by the thread now
  WaitForSingleObject(thread.get(), INFINITE);
  return std::nullopt;
}

std::size_t current_stack_size() {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  return static_cast<std::size_t>(high - low);
}

std::string current_thread_name() {
  const auto get = kernel_function<GetDescription>("GetThreadDescription");
  wchar_t* raw = nullptr;
  if (!get || FAILED(get(GetCurrentThread(), &raw))) return {};
  const win32::LocalMemory<wchar_t> description(raw);
  if (!description) return {};
  return win32::narrow(description.get());
}

}  // namespace quenlor::platform
