/*
 * Provides what the network tests need from the system: temporary folders, a certificate chain
 * made with the openssl tool, loopback servers, scoped environment variables and a port that
 * refuses connections. The first TLS server calls test_pki(), which creates the chain in a folder
 * kept until the process ends; later calls reuse it. The classes undo their effect in their
 * destructors, so their scope decides how long a server runs or a variable stays set.
 */
#include "https_fixture.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace quenlor::test {

TempFolder::TempFolder(std::string_view prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp replaces the six X characters in place, so it needs a writable buffer that ends in a
  // zero byte.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = buffer.data();
}

TempFolder::~TempFolder() {
  // Taking the error code keeps remove_all from throwing out of a destructor, which would end the
  // process.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool run_command(const std::string& command) {
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << command;
  return status == 0;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  // A file that could not be opened yields an empty string and no error.
  text << file.rdbuf();
  return text.str();
}

void write_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
}

const TestPki& test_pki() {
  // Initialised on first use, and only once even if several threads ask together.
  static const TestPki pki = [] {
    // Static, so the folder outlives this lambda: the servers open the certificate and key by path
    // later on.
    static TempFolder folder("quenlor-pki-");
    const auto dir = folder.path().string();
    TestPki made{folder.path() / "ca.pem", "", folder.path() / "server.pem", folder.path() / "server.key"};
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // Must be written before the commands run, as the last of them reads it. Naming only the IP
    // address is what makes "localhost" a mismatch.
    write_text(folder.path() / "server.ext",
               "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    // Three steps joined by &&, so a failure stops the rest: a self-signed CA, a key and request
    // for the server, then the server certificate signed by that CA.
    run_command("cd '" + dir + "' && openssl req -x509 -days 2" + ec +
                " -keyout ca.key -out ca.pem -subj '/CN=Quenlor Test CA'"
                " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign"
                " 2>/dev/null && openssl req" +
                ec +
                " -keyout server.key -out server.csr -subj '/CN=127.0.0.1'"
                " 2>/dev/null && openssl x509 -req -days 2 -in server.csr -CA ca.pem -CAkey ca.key"
                " -CAcreateserial -extfile server.ext -out server.pem 2>/dev/null");
    // Filled in last because ca.pem exists only after the command has run.
    made.ca_pem = read_text(made.ca_file);
    return made;
  }();
  return pki;
}

LoopbackServer::LoopbackServer(bool tls) : tls_(tls) {
  if (tls) {
    const auto& pki = test_pki();
    server_ = std::make_unique<httplib::SSLServer>(pki.server_cert.c_str(), pki.server_key.c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  // Binding before the thread starts means port_ is known, and url() usable, as soon as the
  // constructor returns.
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Waits until the server runs, so neither a request nor the stop() in the destructor can come
  // too early.
  while (!server_->is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
  // listen_after_bind() returns only once the server is stopped; joining first would wait forever.
  server_->stop();
  thread_.join();
}

std::string LoopbackServer::url(std::string_view path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Keeps the pointer to the name, not a copy, so the name must outlive the object; a string literal
// does. old_ stays empty if the variable was unset, which differs from being set to "".
ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    setenv(name_, old_->c_str(), 1);
  } else {
    unsetenv(name_);
  }
}

int closed_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  // The port is left at 0, so the system picks a free one; getsockname then reads back which.
  // Closing the socket leaves that port with no listener.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace quenlor::test
