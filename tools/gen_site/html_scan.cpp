/*
 * Reads a fragment once from left to right and splits it into text, tag and comment tokens, while
 * a stack of open elements checks the nesting. Each call of scan_html runs its own scanner, whose
 * loop gathers text and hands over to the tag reader at every "<". The first failure ends the
 * loop, and the result then holds the tokens read so far with the message and its line. A start
 * tag can afterwards be changed through set_attribute and written back with serialize.
 */
#include "html_scan.hpp"

#include <algorithm>
#include <optional>

namespace quenlor::gen {
namespace {

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':';
}
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Folds only A to Z, so the bytes of UTF-8 characters pass through unchanged and no locale plays a
// part.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

// Good for one run over one input. It holds a view, so the text must outlive it; the tokens own
// copies of what they hold.
class Scanner {
 public:
  Scanner(std::string_view input, int first_line) : in_(input), first_line_(first_line) {}

  ScanResult run() {
    ScanResult result;
    std::string text;
    while (pos_ < in_.size() && error_.empty()) {
      if (in_[pos_] != '<') {
        text += in_[pos_++];
        continue;
      }
      // Text is flushed before the tag is read, which keeps tokens in document order. The exchange
      // leaves `text` empty for the next run.
      if (!text.empty()) result.tokens.emplace_back(TextToken{std::exchange(text, {})});
      // No token comes back only after fail() has set the error, so the loop condition ends the
      // scan.
      if (auto token = tag()) result.tokens.push_back(std::move(*token));
    }
    if (!text.empty()) result.tokens.emplace_back(TextToken{std::move(text)});
    // Names the innermost open element: "<ul><li>" reports li. An earlier error takes precedence,
    // as the stack is then only half worked through.
    if (error_.empty() && !open_.empty())
      fail("<" + open_.back().first + "> opened on line " + std::to_string(open_.back().second) + " is never closed");
    result.error = error_;
    result.error_line = error_line_;
    return result;
  }

 private:
  std::optional<HtmlToken> tag() {
    const std::size_t start = pos_;
    // The search for the end starts behind the four opening characters, so "<!-->" does not close
    // itself, while "<!---->" gives an empty comment.
    if (in_.substr(pos_, 4) == "<!--") {
      const std::size_t end = in_.find("-->", pos_ + 4);
      if (end == std::string_view::npos) return fail("comment is never closed"), std::nullopt;
      pos_ = end + 3;
      return CommentToken{std::string(in_.substr(start + 4, end - start - 4))};
    }
    ++pos_;
    const bool closing = pos_ < in_.size() && in_[pos_] == '/';
    if (closing) ++pos_;
    const std::size_t name_start = pos_;
    while (pos_ < in_.size() && is_name_char(in_[pos_]))
      ++pos_;
    // Also refuses "a < b" and a doctype, since neither a space nor "!" can start a name.
    if (pos_ == name_start) return fail("a \"<\" that starts no tag (write &lt;)"), std::nullopt;
    const std::string name = lower(in_.substr(name_start, pos_ - name_start));
    if (closing) return end_tag(name);
    StartTag tag{name, {}, false};
    if (!attributes(tag)) return std::nullopt;
    if (name == "script" || name == "style") return fail("<" + name + "> is not allowed in content"), std::nullopt;
    // Void and self-closed elements wait for no end tag, so they stay off the stack. The line is
    // that of the "<", even when the attributes run over several lines.
    if (!tag.self_closing && !is_void_element(name)) open_.emplace_back(name, line_at(start));
    return tag;
  }

  // Expects the position just behind the name. Removes the matching start from the stack.
  std::optional<HtmlToken> end_tag(const std::string& name) {
    while (pos_ < in_.size() && is_space(in_[pos_]))
      ++pos_;
    if (pos_ >= in_.size() || in_[pos_] != '>') return fail("</" + name + " is not closed by \">\""), std::nullopt;
    ++pos_;
    if (is_void_element(name)) return fail("</" + name + "> closes a void element"), std::nullopt;
    if (open_.empty()) return fail("</" + name + "> closes nothing"), std::nullopt;
    // No end tag is implied: in "<b><i></b>" the top of the stack is i, so "</b>" fails.
    if (open_.back().first != name) {
      return fail("</" + name + "> found where <" + open_.back().first + "> opened on line " +
                  std::to_string(open_.back().second) + " should close"),
             std::nullopt;
    }
    open_.pop_back();
    return EndTag{name};
  }

  // Reads up to and past the end of the tag. False is returned only after fail() has recorded why.
  bool attributes(StartTag& tag) {
    while (true) {
      while (pos_ < in_.size() && is_space(in_[pos_]))
        ++pos_;
      if (pos_ >= in_.size()) return fail("<" + tag.name + " is not closed by \">\""), false;
      if (in_[pos_] == '>') {
        ++pos_;
        return true;
      }
      // A "/" anywhere else between attributes can start no name and ends as a malformed
      // attribute.
      if (in_.substr(pos_, 2) == "/>") {
        pos_ += 2;
        tag.self_closing = true;
        return true;
      }
      const std::size_t name_start = pos_;
      while (pos_ < in_.size() && !is_space(in_[pos_]) && in_[pos_] != '=' && in_[pos_] != '>' && in_[pos_] != '/' &&
             in_[pos_] != '"' && in_[pos_] != '\'' && in_[pos_] != '<') {
        ++pos_;
      }
      if (pos_ == name_start) return fail("malformed attribute in <" + tag.name + ">"), false;
      const std::string key = lower(in_.substr(name_start, pos_ - name_start));
      // An attribute without "=" keeps this empty value. The "=" must follow the name directly: in
      // `a = "b"` the name a ends empty and the lone "=" is malformed.
      std::string value;
      if (pos_ < in_.size() && in_[pos_] == '=') {
        ++pos_;
        if (pos_ < in_.size() && (in_[pos_] == '"' || in_[pos_] == '\'')) {
          const char quote = in_[pos_];
          const std::size_t end = in_.find(quote, pos_ + 1);
          if (end == std::string_view::npos) return fail("unterminated attribute value in <" + tag.name + ">"), false;
          value = std::string(in_.substr(pos_ + 1, end - pos_ - 1));
          pos_ = end + 1;
        } else {
          const std::size_t value_start = pos_;
          // An unquoted value takes a slash before ">" with it: `<a href=/x/>` has the value "/x/"
          // and is not self-closing.
          while (pos_ < in_.size() && !is_space(in_[pos_]) && in_[pos_] != '>')
            ++pos_;
          value = std::string(in_.substr(value_start, pos_ - value_start));
        }
      }
      if (tag.attribute(key)) return fail("attribute " + key + " given twice in <" + tag.name + ">"), false;
      tag.attributes.emplace_back(key, std::move(value));
    }
  }

  // Counts the newlines before `at`: with a first line of 5 and two newlines before it, the answer
  // is 7.
  int line_at(std::size_t at) const {
    return first_line_ + static_cast<int>(std::count(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  }

  // Keeps only the first reason. The line is where reading stopped, which can be later than where
  // the tag began.
  void fail(std::string reason) {
    if (!error_.empty()) return;
    error_ = std::move(reason);
    error_line_ = line_at(std::min(pos_, in_.size()));
  }

  std::string_view in_;
  int first_line_;
  std::size_t pos_ = 0;
  // Name and opening line of each element still open, innermost last.
  std::vector<std::pair<std::string, int>> open_;
  std::string error_;
  int error_line_ = 0;
};

}  // namespace

// The key must be lower-case, as the comparison is exact. The pointer leads into `attributes` and
// may dangle once an attribute is added.
const std::string* StartTag::attribute(std::string_view key) const {
  for (const auto& [k, v] : attributes) {
    if (k == key) return &v;
  }
  return nullptr;
}

// An existing attribute keeps its place in the order; a new one goes to the end.
void StartTag::set_attribute(std::string_view key, std::string value) {
  for (auto& [k, v] : attributes) {
    if (k == key) {
      v = std::move(value);
      return;
    }
  }
  attributes.emplace_back(std::string(key), std::move(value));
}

bool is_void_element(std::string_view name) {
  static constexpr std::string_view names[] = {"area",  "base", "br",   "col",    "embed", "hr", "img",
                                               "input", "link", "meta", "source", "track", "wbr"};
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

ScanResult scan_html(std::string_view fragment, int first_line) { return Scanner(fragment, first_line).run(); }

// Only the double quote needs escaping, as a value first written in single quotes may hold one. An
// "&" stays as it is, because entities were never decoded and would otherwise be escaped twice.
std::string serialize(const StartTag& tag) {
  std::string out = "<" + tag.name;
  for (const auto& [key, value] : tag.attributes) {
    out += ' ';
    out += key;
    out += "=\"";
    for (const char c : value) {
      if (c == '"') {
        out += "&quot;";
      } else {
        out += c;
      }
    }
    out += '"';
  }
  out += tag.self_closing ? " />" : ">";
  return out;
}

}  // namespace quenlor::gen
