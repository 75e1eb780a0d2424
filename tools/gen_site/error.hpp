#pragma once

#include <stdexcept>
#include <string>

namespace quenlor::gen {

// A fault in the content tree or the templates: which file, and why. The generator stops on
// the first one and prints both, so that a maker can mend the file.
class ContentError : public std::runtime_error {
 public:
  ContentError(std::string file, const std::string& reason)
      : std::runtime_error(file + ": " + reason), file_(std::move(file)) {}
  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

}  // namespace quenlor::gen
