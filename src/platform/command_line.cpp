/*
 * Splits one parameter text in a single pass from left to right. The quoting state and the
 * argument being built carry over from round to round, and each round uses up at least one
 * character.
 */
#include "platform/installer.hpp"

namespace quenlor::platform {

std::vector<std::string> split_windows_command_line(std::string_view text) {
  std::vector<std::string> arguments;
  std::string current;
  bool in_argument = false;
  bool quoted = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (!quoted && (c == ' ' || c == '\t')) {
      if (in_argument) arguments.push_back(std::move(current));
      current.clear();
      in_argument = false;
      ++i;
      continue;
    }
    // Set before the character is examined, so that a lone "" still yields an empty argument.
    in_argument = true;
    if (c == '\\') {
      std::size_t count = 0;
      while (i < text.size() && text[i] == '\\') {
        ++count;
        ++i;
      }
      if (i < text.size() && text[i] == '"') {
        // Three backslashes before a quote give 3 / 2 = 1 backslash, and the odd one makes the
        // quote literal.
        current.append(count / 2, '\\');
        if (count % 2 == 1) {
          current += '"';
          ++i;
        }
        // An even count leaves the quote for the next round, where it opens or closes quoting.
      } else {
        current.append(count, '\\');
      }
      continue;
    }
    if (c == '"') {
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        current += '"';  // "" inside quotes is a literal quote
        i += 2;
        continue;
      }
      quoted = !quoted;
      ++i;
      continue;
    }
    current += c;
    ++i;
  }
  // A quote left open simply ends with the text.
  if (in_argument) arguments.push_back(std::move(current));
  return arguments;
}

}  // namespace quenlor::platform
