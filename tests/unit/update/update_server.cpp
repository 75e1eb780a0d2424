/*
 * Serves a manifest and installer bytes that a test can change while the server runs, and builds
 * ZIP archives to offer. The constructor registers two handlers that run on the server's threads
 * and read the current state for each request, so a setter takes effect from the next request on.
 * One mutex guards that state, and the handlers copy what a slow body needs so that nothing is
 * locked while it is sent. offer() signs the installer and replaces version, bytes and signature
 * together.
 */
#include "update_server.hpp"

#include <zip.h>

#include <thread>

namespace quenlor::test {

UpdateServer::UpdateServer() {
  server_.server().Get("/zelk_windows.json", [this](const httplib::Request&, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    response.status = manifest_status_;
    if (manifest_status_ != 200) return;
    // A text set by the test wins over the manifest made from the offer.
    if (!manifest_text_.empty()) return response.set_content(manifest_text_, "application/json");
    nlohmann::json manifest = {{"version", version_}, {"url", server_.url(installer_path_)}, {"signature", signature_}};
    // Null notes leave the member out, while an empty string is sent as "".
    if (!notes_.is_null()) manifest["notes"] = notes_;
    response.set_content(manifest.dump(), "application/json");
  });
  // Routes are tried in the order they were registered, so this catch-all must come after the
  // manifest's.
  server_.server().Get(".+", [this](const httplib::Request&, httplib::Response& response) {
    // Counted before the status is looked at, so refused requests count too; atomic, as
    // installer_requests() reads it without the lock.
    ++installer_requests_;
    std::lock_guard lock(mutex_);
    response.status = installer_status_;
    if (installer_status_ != 200) return;
    // The providers below run after this handler has returned and released the lock, so they own a
    // copy.
    const std::string body = installer_;
    const auto delay = body_delay_;
    // A trickle takes precedence over a body delay when both are set.
    if (const auto per_byte = trickle_; per_byte.count() != 0) {
      // Called again with the offset reached until the announced size is sent: 20 bytes at 100 ms
      // each take about 2 s.
      response.set_content_provider(body.size(), "application/octet-stream",
                                    [body, per_byte](size_t offset, size_t, httplib::DataSink& sink) {
                                      std::this_thread::sleep_for(per_byte);
                                      return sink.write(body.data() + offset, 1);
                                    });
      return;
    }
    if (delay.count() == 0) {
      response.set_content(body, "application/octet-stream");
      return;
    }
    response.set_chunked_content_provider("application/octet-stream",
                                          [body, delay](size_t offset, httplib::DataSink& sink) {
                                            const std::size_t half = body.size() / 2;
                                            // The first call sends the first half and the next one
                                            // pauses, sends the rest and ends the body. For 5
                                            // bytes that is 2, then 3.
                                            if (offset == 0) {
                                              sink.write(body.data(), half);
                                            } else {
                                              std::this_thread::sleep_for(delay);
                                              sink.write(body.data() + half, body.size() - half);
                                              sink.done();
                                            }
                                            return true;
                                          });
  });
}

void UpdateServer::offer(const std::string& version, const std::string& installer, const SigningKey& key, bool legacy) {
  // Signing comes before the lock, so requests are not held up meanwhile; the three fields then
  // change under one lock, so no manifest pairs a version with another release's signature.
  std::string signature = sign(key, installer, legacy, release_comment(version));
  std::lock_guard lock(mutex_);
  version_ = version;
  installer_ = installer;
  signature_ = std::move(signature);
}

std::string UpdateServer::installer_url() const {
  std::lock_guard lock(mutex_);
  return server_.url(installer_path_);
}

void UpdateServer::set_installer_path(std::string path) {
  std::lock_guard lock(mutex_);
  installer_path_ = std::move(path);
}

void UpdateServer::set_signature(std::string signature) {
  std::lock_guard lock(mutex_);
  signature_ = std::move(signature);
}

void UpdateServer::set_notes(nlohmann::json notes) {
  std::lock_guard lock(mutex_);
  notes_ = std::move(notes);
}

void UpdateServer::set_installer_status(int status) {
  std::lock_guard lock(mutex_);
  installer_status_ = status;
}

void UpdateServer::set_manifest_status(int status) {
  std::lock_guard lock(mutex_);
  manifest_status_ = status;
}

void UpdateServer::set_manifest_text(std::string text) {
  std::lock_guard lock(mutex_);
  manifest_text_ = std::move(text);
}

void UpdateServer::set_trickle(std::chrono::milliseconds per_byte) {
  std::lock_guard lock(mutex_);
  trickle_ = per_byte;
}

void UpdateServer::set_body_delay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  body_delay_ = delay;
}

// Gives an empty string when the archive cannot be opened, and leaves out an entry that cannot be
// added.
std::string make_zip(const std::vector<ZipEntry>& entries) {
  TempFolder folder("quenlor-zip-");
  const auto path = folder.path() / "archive.zip";
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) return {};
  for (const auto& entry : entries) {
    // The final 0 tells libzip not to free the buffer; it is not copied either, so `entries` must
    // stay unchanged until zip_close.
    zip_source_t* source = zip_source_buffer(archive, entry.contents.data(), entry.contents.size(), 0);
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_OVERWRITE);
    // The archive owns the source only once it was added; on failure it is still ours to free.
    if (index < 0) {
      zip_source_free(source);
      continue;
    }
    // Unix modes sit in the upper 16 bits, with 0100000 marking a regular file: 0644 becomes
    // 0100644, stored as 0x81A40000.
    zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>((0100000u | entry.mode) << 16));
  }
  zip_close(archive);  // writes the file; the sources are read here, while `entries` lives
  return read_text(path);
}

}  // namespace quenlor::test
