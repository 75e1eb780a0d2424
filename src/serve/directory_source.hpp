#pragma once

#include "site/site_source.hpp"

#include <filesystem>

namespace quenlor::serve {

// Site files read from a folder on disk, for working on the site without repacking.
// Nothing outside the folder is ever read: keys holding a ".." segment are absent, and a
// symbolic link counts only when where it really leads is inside the folder.
class DirectorySource final : public site::SiteSource {
 public:
  explicit DirectorySource(const std::filesystem::path& root);
  std::optional<site::Bytes> look_up(std::string_view key) const override;

 private:
  std::filesystem::path root_;  // canonical; empty when the folder cannot be found
};

}  // namespace quenlor::serve
