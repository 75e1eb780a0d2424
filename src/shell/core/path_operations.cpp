/*
 * Answers the path operations a page calls, working on paths as text. Folder names are looked up
 * in a fixed table and completed with the application's identifier; the other operations build a
 * std::filesystem::path from the arguments, and apart from extname and is_absolute they pass it
 * through normalize. No state changes between calls; the only things read from the system are the
 * user folders and, for path:resolve, the current directory.
 */
#include "shell/core/path_operations.hpp"

#include "bridge/arguments.hpp"
#include "platform/user_folders.hpp"

#include <filesystem>
#include <map>
#include <vector>

namespace quenlor::shell {

namespace {

using Json = nlohmann::ordered_json;
using platform::UserFolder;

// Parts are appended in the order base, application folder, `below`, so with the identifier "a.b"
// app_log becomes <data>/a.b/logs, while font, which is not per_app, becomes <data>/fonts.
struct FolderName {
  UserFolder base;
  const char* below = nullptr;  // a folder inside the base folder
  bool per_app = false;         // …inside the application's own folder there
};

const std::map<std::string, FolderName, std::less<>>& folder_names() {
  static const std::map<std::string, FolderName, std::less<>> names = {
      {"home", {UserFolder::home}},
      {"temp", {UserFolder::temp}},
      {"cache", {UserFolder::cache}},
      {"config", {UserFolder::config}},
      {"data", {UserFolder::data}},
      {"local_data", {UserFolder::local_data}},
      {"runtime", {UserFolder::runtime}},
      {"app_cache", {UserFolder::cache, nullptr, true}},
      {"app_config", {UserFolder::config, nullptr, true}},
      {"app_data", {UserFolder::data, nullptr, true}},
      {"app_local_data", {UserFolder::local_data, nullptr, true}},
      {"app_log", {UserFolder::data, "logs", true}},
      {"audio", {UserFolder::audio}},
      {"desktop", {UserFolder::desktop}},
      {"document", {UserFolder::document}},
      {"download", {UserFolder::download}},
      {"picture", {UserFolder::picture}},
      {"public", {UserFolder::public_share}},
      {"template", {UserFolder::templates}},
      {"video", {UserFolder::video}},
      {"font", {UserFolder::data, "fonts"}},
  };
  return names;
}

Result<Json> resolve_directory(const std::string& name, const std::string& app_identifier) {
  const auto it = folder_names().find(name);
  if (it == folder_names().end()) return Failure{"unknown folder: " + name};
  auto path = platform::user_folder(it->second.base);
  // An empty base must fail here, because appending to it would give a relative path that looks
  // like a valid answer.
  if (!path || path->empty()) return Failure{"the folder " + name + " is not known on this system"};
  if (it->second.per_app) *path /= app_identifier;
  if (it->second.below) *path /= it->second.below;
  return Json(path->string());
}

// Purely lexical: "a/../b/" becomes "b", and symbolic links are not followed when ".." removes the
// part before it. The result is never empty; "." stands for the empty path.
std::string normalize(const std::string& text) {
  if (text.empty()) return ".";
  auto normal = std::filesystem::path(text).lexically_normal().string();
  // lexically_normal keeps a trailing separator, which would make filename() empty in basename.
  // The size test leaves the root "/" as it is.
  while (normal.size() > 1 && normal.back() == '/')
    normal.pop_back();
  return normal.empty() ? "." : normal;
}

// Lenient on purpose of the callers: arguments that are no object, or "paths" missing or no array,
// give an empty list, and entries that are not strings are skipped, so ["a", 3, "b"] yields "a"
// and "b".
std::vector<std::string> path_list(const nlohmann::json& args) {
  std::vector<std::string> parts;
  const auto paths = args.is_object() ? args.find("paths") : args.end();
  if (paths == args.end() || !paths->is_array()) return parts;
  for (const auto& part : *paths) {
    if (part.is_string()) parts.push_back(part.get<std::string>());
  }
  return parts;
}

}  // namespace

Result<Json> path_operation(std::string_view operation, const nlohmann::json& args, const std::string& app_identifier) {
  if (operation == "path:resolve_directory")
    return resolve_directory(bridge::string_argument_or(args, "directory"), app_identifier);
  if (operation == "path:join" || operation == "path:resolve") {
    std::filesystem::path joined;
    if (operation == "path:resolve") {
      // The error_code overload does not throw; on failure it returns an empty path, and the parts
      // are then resolved from nothing.
      std::error_code error;
      joined = std::filesystem::current_path(error);
    }
    // For ["/a", "/b"] join gives "/a/b" and resolve gives "/b", as operator/ drops the left side
    // when the right one is absolute. With no parts join answers "." and resolve the current
    // directory.
    for (const auto& part : path_list(args)) {
      if (part.empty()) continue;
      // join keeps going below what it has; resolve starts again at an absolute part.
      joined = (operation == "path:join" && part.front() == '/' && !joined.empty()) ? joined / part.substr(1)
                                                                                    : joined / part;
    }
    return Json(normalize(joined.string()));
  }
  const std::filesystem::path path(bridge::string_argument_or(args, "path"));
  if (operation == "path:normalize") return Json(normalize(path.string()));
  if (operation == "path:dirname") {
    // "/a/b/" gives "/a"; a bare "file" has no parent and gives ".".
    const auto parent = std::filesystem::path(normalize(path.string())).parent_path().string();
    return Json(parent.empty() ? "." : parent);
  }
  // Only the last extension counts, with its dot: "a.tar.gz" gives ".gz", and ".profile" gives an
  // empty text.
  if (operation == "path:extname") return Json(path.extension().string());
  if (operation == "path:basename") {
    auto name = std::filesystem::path(normalize(path.string())).filename().string();
    const auto ext = bridge::string_argument_or(args, "ext");
    // The name must be longer than `ext`, so "b.txt" without ".txt" is "b", but a file called
    // ".txt" keeps its name.
    if (!ext.empty() && name.size() > ext.size() && name.ends_with(ext)) name.resize(name.size() - ext.size());
    return Json(name);
  }
  // Reached by elimination, without testing the name; a new operation has to be handled above this
  // line.
  return Json(path.is_absolute());  // path:is_absolute
}

}  // namespace quenlor::shell
