#include "shell/core/notes_export.hpp"

#include "bridge/arguments.hpp"
#include "platform/files.hpp"

#include <fstream>
#include <memory>
#include <system_error>
#include <utility>

namespace quenlor::shell {

namespace {

using Json = nlohmann::ordered_json;

// The page's texts are at most what the bridge reads of a message (64 MiB); a file name is short.
constexpr std::size_t kNameLimit = 200;

Result<void> write_file(const std::filesystem::path& path, const std::string& text) {
  const auto cannot_write = [&path] { return Failure{"无法写入文件：" + platform::path_text(path)}; };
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
      return cannot_write();
    }
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  if (error) {
    std::filesystem::remove(partial, error);
    return cannot_write();
  }
  return {};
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
  return Json{{"json", platform::path_text(chosen)}, {"html", platform::path_text(readable)}};
}

Handler notes_module(SaveDialog ask) {
  return [ask = std::move(ask)](bridge::Invocation invocation, const AppPtr&) {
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
        [pending, json, html](Result<std::optional<std::filesystem::path>> chosen) {
          if (!chosen.ok()) {
            pending->responder.settle(chosen.error());
            return;
          }
          if (!chosen.value()) {
            pending->responder.resolve(nullptr);  // the reader cancelled: nothing written
            return;
          }
          pending->responder.settle(write_export(*chosen.value(), *json, *html));
        });
  };
}

}  // namespace quenlor::shell
