#include "shell/gtk/print.hpp"

#ifdef QUENLOR_AUTOMATION
#include "shell/gtk/gobject.hpp"

#include <gtk/gtkunixprint.h>

#include <string>
#endif

namespace quenlor::shell::gtk {

#ifdef QUENLOR_AUTOMATION
namespace {

// Read only by the end-to-end build: where a print request goes as a PDF file, without a dialog.
constexpr const char* kTestPrintFile = "QUENLOR_TEST_PRINT_PDF";

// GTK names its print-to-file printer in the user's language: find it by what it is.
gboolean take_file_printer(GtkPrinter* printer, gpointer data) {
  if (!gtk_printer_is_virtual(printer) || !gtk_printer_accepts_pdf(printer)) return FALSE;
  *static_cast<std::string*>(data) = to_string(gtk_printer_get_name(printer));
  return TRUE;
}

void on_print_done(WebKitPrintOperation* operation, gpointer) { g_object_unref(operation); }

void on_print_failed(WebKitPrintOperation*, GError* error, gpointer) {
  g_printerr("print to file failed: %s\n", error ? error->message : "unknown error");
}

// Prints into the test's file; takes over the caller's reference to `operation`.
void print_to_file(WebKitPrintOperation* operation, const char* target) {
  std::string printer;
  gtk_enumerate_printers(take_file_printer, &printer, nullptr, TRUE);
  if (printer.empty()) {
    g_printerr("print to file: no file printer among GTK's print backends\n");
    g_object_unref(operation);
    return;
  }
  const GCharPtr uri(g_filename_to_uri(target, nullptr, nullptr));
  const GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  gtk_print_settings_set_printer(settings.get(), printer.c_str());
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  webkit_print_operation_set_print_settings(operation, settings.get());
  g_signal_connect(operation, "finished", G_CALLBACK(on_print_done), nullptr);
  g_signal_connect(operation, "failed", G_CALLBACK(on_print_failed), nullptr);
  webkit_print_operation_print(operation);
}

const char* test_print_file() {
  const char* target = g_getenv(kTestPrintFile);
  return target && *target ? target : nullptr;
}

gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer) {
  const char* target = test_print_file();
  if (!target) return FALSE;
  // The operation outlives this handler: it prints after the page's call has returned.
  print_to_file(WEBKIT_PRINT_OPERATION(g_object_ref(operation)), target);
  return TRUE;
}

// WebKit ignores window.print() in a web view that WebDriver controls, so in the test build
// Ctrl+P also starts the print operation here. The page still sees the key.
gboolean on_key_press(GtkWidget* view, GdkEventKey* event, gpointer) {
  const char* target = test_print_file();
  const bool ctrl_p = (event->state & GDK_CONTROL_MASK) && (event->keyval == GDK_KEY_p || event->keyval == GDK_KEY_P);
  if (target && ctrl_p) print_to_file(webkit_print_operation_new(WEBKIT_WEB_VIEW(view)), target);
  return FALSE;
}

}  // namespace

void connect_print(WebKitWebView* view) {
  g_signal_connect(view, "print", G_CALLBACK(on_print), nullptr);
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_press), nullptr);
}
#else
// The web engine's own handler of the print signal shows its print dialog.
void connect_print(WebKitWebView*) {}
#endif

}  // namespace quenlor::shell::gtk
