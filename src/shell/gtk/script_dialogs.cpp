// The pages' alert and confirmation dialogs as the program's own: a window titled with the
// program's name and answered with its Chinese buttons, instead of the web engine's dialog
// titled "JavaScript - " and the page's address.
#include "shell/gtk/shell_state.hpp"
#include "util/user_texts.hpp"

namespace quenlor::shell::gtk {

namespace {

constexpr const char* kAnswerKey = "quenlor-script-dialog-answer";

// The page waits until its dialog is closed: whichever way the window goes (a button, Escape,
// the window's own closing, its parent's destruction), the page hears the answer once.
void on_dialog_gone(GtkWidget* dialog, gpointer data) {
  auto* script_dialog = static_cast<WebKitScriptDialog*>(data);
  const bool confirmed = g_object_get_data(G_OBJECT(dialog), kAnswerKey) != nullptr;
  if (webkit_script_dialog_get_dialog_type(script_dialog) != WEBKIT_SCRIPT_DIALOG_ALERT) {
    webkit_script_dialog_confirm_set_confirmed(script_dialog, confirmed ? TRUE : FALSE);
  }
  webkit_script_dialog_close(script_dialog);
  webkit_script_dialog_unref(script_dialog);
}

void on_response(GtkDialog* dialog, gint response, gpointer) {
  if (response == GTK_RESPONSE_OK) g_object_set_data(G_OBJECT(dialog), kAnswerKey, GINT_TO_POINTER(1));
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* script_dialog, gpointer) {
  const auto type = webkit_script_dialog_get_dialog_type(script_dialog);
  // The site never asks for text: a text prompt keeps the engine's own dialog.
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) return FALSE;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWidget* dialog = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(dialog), g_get_application_name());
  if (GTK_IS_WINDOW(toplevel)) gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(toplevel));
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), std::string(texts::kDialogCancel).c_str(), GTK_RESPONSE_CANCEL);
  }
  gtk_dialog_add_button(GTK_DIALOG(dialog), std::string(texts::kDialogOk).c_str(), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

  GtkWidget* message = gtk_label_new(webkit_script_dialog_get_message(script_dialog));
  gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(message), 60);
  gtk_label_set_selectable(GTK_LABEL(message), TRUE);
  gtk_label_set_xalign(GTK_LABEL(message), 0.0F);
  g_object_set(message, "margin", 18, nullptr);
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), message);

  g_signal_connect(dialog, "response", G_CALLBACK(on_response), nullptr);
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_dialog_gone), webkit_script_dialog_ref(script_dialog));
  gtk_widget_show_all(dialog);
  // The focus starts on the answer the page offers, as the engine's dialog had it.
  gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK));
  return TRUE;
}

}  // namespace

void connect_script_dialogs(WebKitWebView* view) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
}

}  // namespace quenlor::shell::gtk
