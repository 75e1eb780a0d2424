#pragma once
// A loopback update server for service tests: "/zelk_windows.json" answers with a manifest for
// the current release, any other path (the manifest names "/installer") with the current
// installer bytes, both changeable.

#include "https_fixture.hpp"
#include "signing.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

namespace quenlor::test {

class UpdateServer {
 public:
  UpdateServer();

  // The release offered: version and installer bytes signed by `key` (legacy: -l).
  void offer(const std::string& version, const std::string& installer, const SigningKey& key, bool legacy = false);
  // The manifest's signature text as is (for tampering).
  void set_signature(std::string signature);
  void set_notes(nlohmann::json notes);
  void set_installer_status(int status);
  void set_manifest_status(int status);
  // The manifest's text as is, instead of the one made from the offer (empty: made again).
  void set_manifest_text(std::string text);
  void set_body_delay(std::chrono::milliseconds delay);  // a pause in the middle of the installer body
  void set_trickle(std::chrono::milliseconds per_byte);  // the installer one byte at a time
  // The installer's address in the manifest: this path (and query) as written, percent escapes
  // and all.
  void set_installer_path(std::string path);

  std::string manifest_url() const { return server_.url("/zelk_windows.json"); }
  std::string installer_url() const;
  int installer_requests() const { return installer_requests_; }

 private:
  mutable std::mutex mutex_;
  LoopbackServer server_;
  std::string version_ = "31.37.0";
  std::string installer_;
  std::string signature_;
  nlohmann::json notes_;
  int installer_status_ = 200;
  int manifest_status_ = 200;
  std::string manifest_text_;
  std::chrono::milliseconds body_delay_{0};
  std::chrono::milliseconds trickle_{0};
  std::string installer_path_ = "/installer";
  std::atomic<int> installer_requests_{0};
};

// A ZIP archive made with libzip: (name, contents, unix mode) entries.
struct ZipEntry {
  std::string name;
  std::string contents;
  unsigned mode = 0644;
};
std::string make_zip(const std::vector<ZipEntry>& entries);

}  // namespace quenlor::test
