#pragma once
// Loopback HTTPS servers for tests: a CA and a server certificate made with the openssl tool
// when first needed, and cpp-httplib servers on 127.0.0.1 that trust-check against them.

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace quenlor::test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "quenlor-test-");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The test CA (PEM text) and a server certificate for IP 127.0.0.1 only, made once per process.
struct TestPki {
  std::filesystem::path ca_file;
  std::string ca_pem;
  std::filesystem::path server_cert;
  std::filesystem::path server_key;
};
const TestPki& test_pki();

// Runs a shell command; fails the current test (and returns false) on a non-zero status.
bool run_command(const std::string& command);

std::string read_text(const std::filesystem::path& path);
void write_text(const std::filesystem::path& path, std::string_view text);

// An HTTPS (or, with `tls` false, plain HTTP) server on 127.0.0.1, serving until destroyed.
// Set the routes through server() before the first request.
class LoopbackServer {
 public:
  explicit LoopbackServer(bool tls = true);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& server() { return *server_; }
  int port() const { return port_; }
  std::string url(std::string_view path) const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  bool tls_;
};

// Sets (or, with nullptr, unsets) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A port on 127.0.0.1 where nothing listens (it was free a moment ago).
int closed_port();

}  // namespace quenlor::test
