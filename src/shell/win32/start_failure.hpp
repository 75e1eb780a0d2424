#pragma once
// A start that cannot go on: the reason on standard error, as every fatal stop gives it, and,
// because a windowed program's streams are seen by nobody, also in a dialog the user must close.

#include <string>

namespace quenlor::shell::win32 {

// Writes "error while running application: <message>" to standard error, shows the message in
// a dialog titled `title`, and gives the fatal status 101 to return from run().
int refuse_start(const std::string& title, const std::string& message);

}  // namespace quenlor::shell::win32
