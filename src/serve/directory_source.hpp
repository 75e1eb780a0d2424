#pragma once

#include "site/site_source.hpp"

#include <filesystem>

namespace quenlor::serve {

// Site files read from a folder on disk, for working on the site without repacking.
// Keys holding a ".." segment are absent: nothing outside the folder is ever read.
class DirectorySource final : public site::SiteSource {
 public:
  explicit DirectorySource(std::filesystem::path root) : root_(std::move(root)) {}
  std::optional<site::Bytes> look_up(std::string_view key) const override;

 private:
  std::filesystem::path root_;
};

}  // namespace quenlor::serve
