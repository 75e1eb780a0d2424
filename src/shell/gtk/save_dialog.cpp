// The save dialog of the notes export: GTK's native file chooser (the desktop portal's dialog
// where there is one), shown without blocking the main loop; the answer comes with its response.
#include "platform/folders.hpp"
#include "shell/core/notes_export.hpp"
#include "shell/gtk/shell_state.hpp"

#include <memory>

namespace quenlor::shell {

namespace {

struct Asking {
  gtk::GObjectPtr<GtkFileChooserNative> dialog;
  SavePathAnswer done;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  const std::unique_ptr<Asking> asking(static_cast<Asking*>(data));
  std::optional<std::filesystem::path> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (const gtk::GCharPtr file{gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))})
      chosen = std::filesystem::path(file.get());
  }
  asking->dialog.reset();
  asking->done(std::move(chosen));
}

}  // namespace

void ask_save_path(std::string_view window_label, const std::string& suggested_name, SavePathAnswer done) {
  auto* window = gtk::state().windows.find(window_label);
  auto* parent = window ? GTK_WINDOW(window->toplevel) : nullptr;
  auto* dialog =
      gtk_file_chooser_native_new(kNotesExportTitle, parent, GTK_FILE_CHOOSER_ACTION_SAVE, "保存(_S)", "取消(_C)");
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  // The chooser's own question would name the chosen file alone: the export asks its own, naming
  // both files it writes (notes_export.cpp).
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
  if (const auto desktop = platform::desktop_folder()) gtk_file_chooser_set_current_folder(chooser, desktop->c_str());
  gtk_file_chooser_set_current_name(chooser, suggested_name.c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  auto* asking = new Asking{gtk::GObjectPtr<GtkFileChooserNative>(dialog), std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), asking);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace quenlor::shell
