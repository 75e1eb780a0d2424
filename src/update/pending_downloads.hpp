#pragma once
// The updater module's verified download, kept between its "download" and "install"
// operations. Only the latest is kept: an installer is large, and a page installs what it
// downloaded last.

#include "update/download.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace quenlor::update {

class PendingDownloads {
 public:
  // Keeps `verified` in place of any earlier download; returns the id that takes it.
  std::uint64_t keep(VerifiedDownload verified);
  // The download kept under `id`, handed over once.
  std::optional<VerifiedDownload> take(std::uint64_t id);

 private:
  std::mutex mutex_;
  std::uint64_t last_id_ = 0;
  std::optional<std::pair<std::uint64_t, VerifiedDownload>> pending_;
};

}  // namespace quenlor::update
