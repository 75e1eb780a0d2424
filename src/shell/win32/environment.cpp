// The web-view environment over the program's user data folder, made at start and made anew
// when its browser process has gone (process_failure.cpp). Right after an update, or a crash,
// the old browser processes may still be ending and refuse a new environment for a moment: its
// creation is tried again for a while before the caller is told it failed.
#include "shell/win32/shell_state.hpp"

#include <memory>
#include <utility>

namespace quenlor::shell::win32 {
namespace {

using EnvironmentCreated =
    Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
            IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>;

constexpr ULONGLONG kCreationPatienceMs = 5000;
constexpr UINT kCreationRetryMs = 500;

struct Creation {
  std::function<void()> made;
  std::function<void(HRESULT)> failed;
  ULONGLONG give_up_at = 0;
};

// The creation waiting to be tried again: one at a time (the start's, or a recovery's, which
// every window that lost its web view at once shares).
std::shared_ptr<Creation> waiting_creation;

void try_creation(std::shared_ptr<Creation> creation);

void creation_failed(std::shared_ptr<Creation> creation, HRESULT result) {
  if (GetTickCount64() >= creation->give_up_at) return creation->failed(result);
  waiting_creation = std::move(creation);
  SetTimer(nullptr, 0, kCreationRetryMs, [](HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (waiting_creation) try_creation(std::exchange(waiting_creation, nullptr));
  });
}

void try_creation(std::shared_ptr<Creation> creation) {
  const HRESULT started = with_handler<EnvironmentCreated>(
      [creation](HRESULT result, ICoreWebView2Environment* environment) {
        if (FAILED(result) || !environment) {
          creation_failed(creation, FAILED(result) ? result : E_POINTER);
          return S_OK;
        }
        state().environment = ComPtr<ICoreWebView2Environment>::retain(environment);
        ++state().environment_number;
        creation->made();
        return S_OK;
      },
      [](auto* handler) {
        return state().loader.create_environment(nullptr, state().data_folder.c_str(), nullptr, handler);
      });
  if (FAILED(started)) creation_failed(creation, started);
}

}  // namespace

void create_environment(std::function<void()> made, std::function<void(HRESULT)> failed) {
  auto creation = std::make_shared<Creation>();
  creation->made = std::move(made);
  creation->failed = std::move(failed);
  creation->give_up_at = GetTickCount64() + kCreationPatienceMs;
  try_creation(std::move(creation));
}

}  // namespace quenlor::shell::win32
