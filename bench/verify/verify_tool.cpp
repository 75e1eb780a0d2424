// Verifies one file the way the update flow does: the whole file in memory, then the minisign
// check, printing the check's own time. Run as its own process by verify_bench so its time and peak memory can be
// measured.
//   verify_tool <public key file> <signature file> <file>

#include "update/minisign.hpp"

#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string read_all(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string base64(const std::string& bytes) {
  std::vector<char> out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL));
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  return out.data();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: verify_tool <public key file> <signature file> <file>\n");
    return 2;
  }
  if (sodium_init() < 0) return 2;
  const std::string key = base64(read_all(argv[1]));
  const std::string signature = base64(read_all(argv[2]));
  // Read like the download: the whole installer in one buffer, reserved up front as the
  // client does from the Content-Length header, filled piece by piece.
  std::ifstream file(argv[3], std::ios::binary);
  std::string body;
  body.reserve(static_cast<std::size_t>(std::filesystem::file_size(argv[3])));
  std::vector<char> piece(64 * 1024);
  while (file.read(piece.data(), static_cast<std::streamsize>(piece.size())) || file.gcount() > 0) {
    body.append(piece.data(), static_cast<std::size_t>(file.gcount()));
  }
  const auto start = std::chrono::steady_clock::now();
  const auto failure = quenlor::update::verify_minisign(
      key, signature, {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
  // The check alone, once the installer is in memory: what the update flow adds to a download.
  std::printf("%.6f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  if (failure) {
    std::fprintf(stderr, "%s\n", failure->message.c_str());
    return 1;
  }
  return 0;
}
