/*
 * Puts the script in a file, has node run it through a pipe and gathers the output until end of
 * file.
 */
#include "node_runner.hpp"

#include "https_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace quenlor::test {

std::string run_node(std::string_view script) {
  TempFolder folder("quenlor-node-");
  const auto file = folder.path() / "script.js";
  write_text(file, script);
  struct PipeCloser {
    void operator()(std::FILE* pipe) const { pclose(pipe); }
  };
  // Declared after the folder, so pclose waits for node to exit before the folder object is
  // destroyed.
  std::unique_ptr<std::FILE, PipeCloser> pipe(popen(("node '" + file.string() + "'").c_str(), "r"));
  if (!pipe) {
    ADD_FAILURE() << "cannot run node";
    return {};
  }
  std::string out;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get()))
    out.append(buffer, n);
  return out;
}

}  // namespace quenlor::test
