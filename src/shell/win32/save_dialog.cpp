// The save dialog of the notes export: the system's IFileSaveDialog, owned by the calling
// window. Its modal loop runs from a posted task, not inside the web view's request handler that
// asked for it. Where the dialog cannot be made, the file goes to the Desktop under the
// suggested name, which the answer tells the page.
#include <windows.h>
#include <shobjidl.h>

#include "platform/folders.hpp"
#include "platform/win32/owned.hpp"
#include "platform/win32/utf16.hpp"
#include "shell/core/notes_export.hpp"
#include "shell/win32/com.hpp"
#include "shell/win32/shell_state.hpp"
#include "util/user_texts.hpp"

namespace quenlor::shell {

namespace {

using platform::win32::widen;

Result<std::optional<std::filesystem::path>> on_desktop(const std::string& suggested_name) {
  const auto desktop = platform::desktop_folder();
  if (!desktop) return Failure{std::string(texts::kNoDesktopFolder)};
  return std::optional<std::filesystem::path>(*desktop / std::filesystem::path(widen(suggested_name)));
}

Result<std::optional<std::filesystem::path>> ask(HWND owner, const std::string& suggested_name) {
  win32::ComPtr<IFileSaveDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.put())))) {
    return on_desktop(suggested_name);
  }
  const std::wstring title = widen(kNotesExportTitle);
  const std::wstring name = widen(suggested_name);
  const COMDLG_FILTERSPEC types[] = {{L"JSON", L"*.json"}};
  dialog->SetTitle(title.c_str());
  dialog->SetFileName(name.c_str());
  dialog->SetFileTypes(1, types);
  dialog->SetDefaultExtension(L"json");
  FILEOPENDIALOGOPTIONS options = 0;
  // The dialog's own question (on by default) would name the chosen file alone: the export asks its
  // own, naming both files it writes (notes_export.cpp).
  if (SUCCEEDED(dialog->GetOptions(&options))) {
    dialog->SetOptions((options & ~FOS_OVERWRITEPROMPT) | FOS_FORCEFILESYSTEM);
  }
  std::optional<std::filesystem::path> chosen;
  const HRESULT shown = dialog->Show(owner);
  win32::ComPtr<IShellItem> item;
  if (SUCCEEDED(shown) && SUCCEEDED(dialog->GetResult(item.put()))) {
    const auto path =
        platform::win32::co_task_text([&item](wchar_t** out) { return item->GetDisplayName(SIGDN_FILESYSPATH, out); });
    if (path) chosen = std::filesystem::path(path.get());
  }
  if (FAILED(shown) && shown != HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
    return Failure{"无法打开保存对话框：" + platform::win32::error_text(static_cast<unsigned long>(shown))};
  }
  return chosen;
}

}  // namespace

void ask_save_path(std::string_view window_label, const std::string& suggested_name, SavePathAnswer done) {
  const auto* window = win32::state().windows.find(window_label);
  HWND owner = window ? window->hwnd : nullptr;
  const bool posted = win32::post_task([owner, suggested_name, done]() { done(ask(owner, suggested_name)); });
  if (!posted) done(Failure{std::string(texts::kNoSuchWindow)});
}

}  // namespace quenlor::shell
