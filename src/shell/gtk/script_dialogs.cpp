// The pages' alert and confirmation dialogs as the program's own: a window titled with the
// program's name and answered with its Chinese buttons, instead of the web engine's dialog
// titled "JavaScript - " and the page's address; and the program's own confirmations the same.
#include "shell/core/confirmation.hpp"
#include "shell/gtk/shell_state.hpp"
#include "util/user_texts.hpp"

#include <functional>
#include <memory>
#include <string>

namespace quenlor::shell::gtk {

namespace {

// What a dialog's closing is told, and the answer it carries until then.
struct Answering {
  std::function<void(bool)> done;
  bool confirmed = false;
};

// Whichever way the window goes (a button, Escape, the window's own closing, its parent's
// destruction), the answer is given once.
void on_dialog_gone(GtkWidget*, gpointer data) {
  const std::unique_ptr<Answering> answering(static_cast<Answering*>(data));
  answering->done(answering->confirmed);
}

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  if (response == GTK_RESPONSE_OK) static_cast<Answering*>(data)->confirmed = true;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// The program's own dialog in front of `parent` (when there is one): `message` with "确定", and
// "取消" when `with_cancel`; `done` hears whether "确定" was pressed once the window is gone.
void show_own_dialog(GtkWindow* parent, const char* message, bool with_cancel, std::function<void(bool)> done) {
  GtkWidget* dialog = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(dialog), g_get_application_name());
  if (parent) gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  if (with_cancel) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), std::string(texts::kDialogCancel).c_str(), GTK_RESPONSE_CANCEL);
  }
  gtk_dialog_add_button(GTK_DIALOG(dialog), std::string(texts::kDialogOk).c_str(), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

  GtkWidget* label = gtk_label_new(message);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
  g_object_set(label, "margin", 18, nullptr);
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), label);

  auto* answering = new Answering{std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), answering);
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_dialog_gone), answering);
  gtk_widget_show_all(dialog);
  // The focus starts on "确定", as the engine's dialog had it.
  gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK));
}

// The page waits until its dialog is closed.
gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* script_dialog, gpointer) {
  const auto type = webkit_script_dialog_get_dialog_type(script_dialog);
  // The site never asks for text: a text prompt keeps the engine's own dialog.
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) return FALSE;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  const bool is_alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
  show_own_dialog(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
                  webkit_script_dialog_get_message(script_dialog), !is_alert,
                  [script_dialog = webkit_script_dialog_ref(script_dialog), is_alert](bool confirmed) {
                    if (!is_alert) webkit_script_dialog_confirm_set_confirmed(script_dialog, confirmed ? TRUE : FALSE);
                    webkit_script_dialog_close(script_dialog);
                    webkit_script_dialog_unref(script_dialog);
                  });
  return TRUE;
}

}  // namespace

void connect_script_dialogs(WebKitWebView* view) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
}

}  // namespace quenlor::shell::gtk

namespace quenlor::shell {

void ask_confirmation(std::string_view window_label, const std::string& question, ConfirmAnswer done) {
  auto* window = gtk::state().windows.find(window_label);
  gtk::show_own_dialog(window ? GTK_WINDOW(window->toplevel) : nullptr, question.c_str(), true, std::move(done));
}

}  // namespace quenlor::shell
