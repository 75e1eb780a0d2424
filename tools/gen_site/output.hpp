#pragma once

#include <set>
#include <string>

namespace quenlor::gen {

// Writes the generated files of one run into the site folder. A file whose bytes are unchanged
// is left alone (its time stamp too), so later build steps see only real changes; files that
// an earlier run wrote and this run did not are removed, as the manifest records them.
class SiteOutput {
 public:
  SiteOutput(std::string folder, std::string manifest);
  // Returns true when the file was (re)written.
  bool write(const std::string& relative_path, const std::string& bytes);
  // Removes what the previous run wrote and this one did not; saves the new manifest.
  // Returns the number of files removed.
  std::size_t finish();

 private:
  std::string folder_;
  std::string manifest_;
  std::set<std::string> written_;
};

}  // namespace quenlor::gen
