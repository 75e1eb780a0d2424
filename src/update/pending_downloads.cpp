#include "update/pending_downloads.hpp"

namespace quenlor::update {

std::uint64_t PendingDownloads::keep(VerifiedDownload verified) {
  std::lock_guard lock(mutex_);
  pending_.reset();  // the earlier installer's memory goes before the next id is handed out
  pending_.emplace(++last_id_, std::move(verified));
  return last_id_;
}

std::optional<VerifiedDownload> PendingDownloads::take(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  if (!pending_ || pending_->first != id) return std::nullopt;
  std::optional<VerifiedDownload> taken(std::move(pending_->second));
  pending_.reset();
  return taken;
}

}  // namespace quenlor::update
