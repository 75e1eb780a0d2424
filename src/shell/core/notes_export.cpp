#include "shell/core/notes_export.hpp"

#include "bridge/arguments.hpp"
#include "platform/files.hpp"
#include "platform/files_together.hpp"

#include <memory>
#include <utility>

namespace quenlor::shell {

namespace {

using Json = nlohmann::ordered_json;

// The page's texts are at most what the bridge reads of a message (64 MiB); a file name is short.
constexpr std::size_t kNameLimit = 200;

// What the page is told when the files could not be written: the file and the system's reason,
// and what, if anything, changed.
Failure cannot_write(const platform::FilesFailure& failure) {
  std::string message = "无法写入文件：" + platform::path_text(failure.path) + "（" + failure.reason + "）。";
  if (failure.left_replaced.empty()) return Failure{message + "没有改动任何文件。"};
  for (const auto& left : failure.left_replaced) {
    message += platform::path_text(left.target) + " 已是新导出的内容";
    if (left.kept) message += "，原来的文件保留为 " + platform::path_text(*left.kept);
    message += "。";
  }
  return Failure{message};
}

}  // namespace

std::filesystem::path readable_copy_path(const std::filesystem::path& chosen) {
  auto html = chosen;
  if (html.extension() == ".html")
    html += ".html";  // never over the chosen file itself
  else
    html.replace_extension(".html");
  return html;
}

std::optional<std::string> replace_question(const std::filesystem::path& chosen) {
  const std::filesystem::path both[] = {chosen, readable_copy_path(chosen)};
  std::string listed;
  bool any = false;
  for (const auto& path : both) {
    const bool there = platform::name_taken(path);
    any = any || there;
    listed += "\n" + platform::path_text(path) + (there ? "（已存在）" : "");
  }
  if (!any) return std::nullopt;
  return "导出会写入这两个文件，并替换其中已有的：\n" + listed + "\n\n要替换吗？";
}

Result<Json> write_export(const std::filesystem::path& chosen, const std::string& json, const std::string& html) {
  const auto readable = readable_copy_path(chosen);
  const platform::NewFile files[] = {{chosen, json}, {readable, html}};
  if (const auto failed = platform::write_files_together(files)) return cannot_write(*failed);
  return Json{{"json", platform::path_text(chosen)}, {"html", platform::path_text(readable)}};
}

Handler notes_module(SaveDialog ask, ConfirmDialog confirm) {
  return [ask = std::move(ask), confirm = std::move(confirm)](bridge::Invocation invocation, const AppPtr&) {
    // The dialog answers later; the responder and the texts (held by its arguments) wait with it.
    auto pending = std::make_shared<bridge::Invocation>(std::move(invocation));
    const auto* name = bridge::string_argument_if(pending->args, "name");
    const auto* json = bridge::string_argument_if(pending->args, "json");
    const auto* html = bridge::string_argument_if(pending->args, "html");
    if (!name || !json || !html || name->empty() || name->size() > kNameLimit ||
        name->find_first_of("/\\") != std::string::npos) {
      pending->responder.reject("notes:export takes a file name \"name\" and the texts \"json\" and \"html\"");
      return;
    }
    ask(pending->caller.window_label, *name,
        [pending, json, html, confirm](Result<std::optional<std::filesystem::path>> chosen) {
          if (!chosen.ok()) {
            pending->responder.settle(chosen.error());
            return;
          }
          if (!chosen.value()) {
            pending->responder.resolve(nullptr);  // the reader cancelled: nothing written
            return;
          }
          const auto path = *chosen.value();
          const auto question = replace_question(path);
          if (!question) {
            pending->responder.settle(write_export(path, *json, *html));
            return;
          }
          confirm(pending->caller.window_label, *question, [pending, json, html, path](bool replace) {
            if (!replace) {
              pending->responder.resolve(nullptr);  // the reader keeps the files there: nothing written
              return;
            }
            pending->responder.settle(write_export(path, *json, *html));
          });
        });
  };
}

}  // namespace quenlor::shell
