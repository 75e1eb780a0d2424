#include "shell/core/notes_export.hpp"

#include <fstream>
#include <memory>
#include <system_error>
#include <utility>

namespace quenlor::shell {

namespace {

using Json = nlohmann::ordered_json;

// The page's texts are at most what the bridge reads of a message (64 MiB); a file name is short.
constexpr std::size_t kNameLimit = 200;

std::string utf8(const std::filesystem::path& path) {
  const auto text = path.u8string();
  return {text.begin(), text.end()};
}

Result<void> write_file(const std::filesystem::path& path, const std::string& text) {
  // Written beside the target first and moved over it, so that a failed write leaves an earlier
  // file of that name as it was.
  auto partial = path;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      return Failure{"无法写入文件：" + utf8(path)};
    }
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  if (error) {
    std::filesystem::remove(partial, error);
    return Failure{"无法写入文件：" + utf8(path)};
  }
  return {};
}

const std::string* text_arg(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) return nullptr;
  const auto value = args.find(key);
  return value != args.end() && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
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

Result<Json> write_export(const std::filesystem::path& chosen, const std::string& json, const std::string& html) {
  const auto readable = readable_copy_path(chosen);
  if (auto written = write_file(chosen, json); !written.ok()) return written.error();
  if (auto written = write_file(readable, html); !written.ok()) return written.error();
  return Json{{"json", utf8(chosen)}, {"html", utf8(readable)}};
}

Handler notes_module(SaveDialog ask) {
  return [ask = std::move(ask)](bridge::Invocation invocation, const AppPtr&) {
    const auto* name = text_arg(invocation.args, "name");
    const auto* json = text_arg(invocation.args, "json");
    const auto* html = text_arg(invocation.args, "html");
    if (!name || !json || !html || name->empty() || name->size() > kNameLimit ||
        name->find_first_of("/\\") != std::string::npos) {
      invocation.responder.reject("notes:export takes a file name \"name\" and the texts \"json\" and \"html\"");
      return;
    }
    // The dialog answers later; the responder and the texts wait with it.
    auto pending = std::make_shared<bridge::Invocation>(std::move(invocation));
    ask(pending->caller.window_label, *text_arg(pending->args, "name"),
        [pending](Result<std::optional<std::filesystem::path>> chosen) {
          if (!chosen.ok()) {
            pending->responder.settle(chosen.error());
            return;
          }
          if (!chosen.value()) {
            pending->responder.resolve(nullptr);  // the reader cancelled: nothing written
            return;
          }
          pending->responder.settle(
              write_export(*chosen.value(), *text_arg(pending->args, "json"), *text_arg(pending->args, "html")));
        });
  };
}

}  // namespace quenlor::shell
