// The URL parser's state machine. It walks the input byte by byte: every byte of a non-ASCII
// UTF-8 sequence is encoded wherever a code point would be, so no decoding is needed here.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "util/url.hpp"
#include "util/url_encode.hpp"
#include "util/url_host.hpp"
#include "util/utf8.hpp"

namespace quenlor::util {

namespace {

using url_detail::EncodeSet;
using url_detail::percent_encode_append;

// Lies outside 0 to 255, so no input byte can be mistaken for it. This is why the handlers take an
// int and not a char.
constexpr int eof = -1;

// The state picks the handler for the next byte. A handler that only finds out which state comes
// next steps pointer_ back, so that the new state sees the same byte again.
enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment
};

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// Accepts "C|" as well as "C:"; path() rewrites the first form to the second.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) { return s.size() == 2 && is_alpha(s[0]) && s[1] == ':'; }
// The two characters must also end the segment: "C|/x" passes, "C|x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// Only `a` is lower-cased, so `b` has to be passed in lower case.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}
bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }
// path() compares its buffer without decoding it, so the escaped spellings of the dot have to be
// listed. "%" is not in the path set, so "%2E" reaches this test unchanged.
bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

// Leading and trailing C0 controls and spaces go; tabs and newlines anywhere go.
std::string preprocess(std::string_view input) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20)
    input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20)
    input.remove_suffix(1);
  std::string out;
  out.reserve(input.size());
  for (std::size_t at = 0; at < input.size();) {
    // With nothing left to drop, find_first_of returns npos and min turns it into the end of the
    // input; stop + 1 then ends the loop.
    const std::size_t stop = std::min(input.find_first_of("\t\n\r", at), input.size());
    out.append(input.substr(at, stop - at));
    at = stop + 1;
  }
  return out;
}

// Builds one Url from preprocessed input. run() passes one byte at a time to step(), which hands
// it to the current state's handler; handlers collect text in buffer_, write finished parts to
// url_ and may move pointer_ themselves. An object serves a single run, because url_ and error_
// are moved out at its end.
class Parser {
 public:
  Parser(std::string input, const Url* base) : input_(std::move(input)), base_(base) {}

  // Handlers also get one eof step, where they finish what is still in the buffer. One that steps
  // back at eof leaves pointer_ below size, so the loop goes on and the next state gets eof as
  // well.
  Result<Url> run() {
    const auto size = static_cast<std::ptrdiff_t>(input_.size());
    for (pointer_ = 0;; ++pointer_) {
      const int c = pointer_ < size ? static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)]) : eof;
      if (!step(c)) return Failure{std::move(error_)};
      if (pointer_ >= size) break;
    }
    return std::move(url_);
  }

 private:
  std::string input_;
  // Not owned and may be null. It has to stay alive until run() returns.
  const Url* base_;
  Url url_;
  State state_ = State::scheme_start;
  // Signed, because handlers can set it to -1 so that the increment in run() lands on the first
  // byte.
  std::ptrdiff_t pointer_ = 0;
  // Text of the part being read. A state leaves it empty for the next one, except for the drive
  // letter that file_host() passes on to path().
  std::string buffer_;
  bool special_ = false;  // the scheme's answer, kept because nearly every state asks
  bool at_sign_seen_ = false, inside_brackets_ = false, password_token_seen_ = false;
  // Set by fail() before a handler returns false.
  std::string error_;

  std::string_view remaining() const {
    const auto next = static_cast<std::size_t>(pointer_ + 1);
    return next < input_.size() ? std::string_view(input_).substr(next) : std::string_view();
  }
  std::string_view from_pointer() const {
    const auto at = static_cast<std::size_t>(pointer_);
    return at < input_.size() ? std::string_view(input_).substr(at) : std::string_view();
  }
  // The input from the pointer up to the first byte after it for which `stop` holds (or the
  // end); the byte at the pointer is always part of it.
  template <typename Stop>
  std::string_view run_until(Stop stop) const {
    // Starting one past the pointer guarantees progress. In a non-special URL path() begins a run
    // at a "\", which is itself a stop byte.
    std::size_t end = static_cast<std::size_t>(pointer_) + 1;
    while (end < input_.size() && !stop(static_cast<unsigned char>(input_[end])))
      ++end;
    return std::string_view(input_).substr(static_cast<std::size_t>(pointer_),
                                           end - static_cast<std::size_t>(pointer_));
  }
  std::string_view rest() const { return from_pointer(); }
  // Moves the pointer to the last byte of a run taken whole.
  void skip(std::string_view run) { pointer_ += static_cast<std::ptrdiff_t>(run.size()) - 1; }
  bool special() const { return special_; }
  // The scheme and special_ have to change together, so handlers go through here instead of
  // assigning url_.scheme.
  void set_scheme(std::string scheme) {
    url_.scheme = std::move(scheme);
    special_ = is_special_scheme(url_.scheme);
  }
  bool is_slash(int c) const { return c == '/' || (c == '\\' && special()); }
  bool fail(std::string_view message) {
    error_ = message;
    return false;
  }

  void shorten_path() {
    auto& path = url_.path_segments;
    if (url_.scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) return;
    if (!path.empty()) path.pop_back();
  }

  // "?" starts the query and "#" the fragment; true when `c` was one of them.
  bool begin_query_or_fragment(int c) {
    if (c == '?') {
      url_.query.emplace();
      state_ = State::query;
    } else if (c == '#') {
      url_.fragment.emplace();
      state_ = State::fragment;
    } else {
      return false;
    }
    return true;
  }

  void copy_authority_from_base() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }

  // False ends the run with error_. After true, run() adds one to pointer_, so a handler's
  // --pointer_ means "same byte again" and its ++pointer_ skips one.
  bool step(int c) {
    switch (state_) {
      case State::scheme_start:
        return scheme_start(c);
      case State::scheme:
        return scheme(c);
      case State::no_scheme:
        return no_scheme(c);
      case State::special_relative_or_authority:
        // With a base of the same scheme, "http:x" is a relative reference; only "//" after the
        // colon starts an authority.
        if (c == '/' && remaining().starts_with('/')) {
          state_ = State::special_authority_ignore_slashes;
          ++pointer_;
        } else {
          state_ = State::relative;
          --pointer_;
        }
        return true;
      case State::path_or_authority:
        if (c == '/') {
          state_ = State::authority;
        } else {
          // scheme() has already gone past the first slash, so the path starts right behind it:
          // "a:/b" gives the segment "b".
          state_ = State::path;
          --pointer_;
        }
        return true;
      case State::relative:
        return relative(c);
      case State::relative_slash:
        if (is_slash(c)) {
          state_ = special() ? State::special_authority_ignore_slashes : State::authority;
        } else {
          // A single slash keeps the base's authority but none of its path, so "/x" replaces the
          // whole path.
          copy_authority_from_base();
          state_ = State::path;
          --pointer_;
        }
        return true;
      case State::special_authority_slashes:
        state_ = State::special_authority_ignore_slashes;
        if (c == '/' && remaining().starts_with('/'))
          ++pointer_;
        else
          --pointer_;
        return true;
      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state_ = State::authority;
          --pointer_;
        }
        return true;
      case State::authority:
        return authority(c);
      case State::host:
        return host(c);
      case State::port:
        return port(c);
      case State::file:
        return file(c);
      case State::file_slash:
        return file_slash(c);
      case State::file_host:
        return file_host(c);
      case State::path_start:
        return path_start(c);
      case State::path:
        return path(c);
      case State::opaque_path:
        return opaque_path(c);
      case State::query:
        return query(c);
      case State::fragment:
        // The fragment runs to the end: take the rest at once.
        if (c != eof) {
          percent_encode_append(*url_.fragment, rest(), EncodeSet::fragment);
          // Leaves the pointer on the last byte, so the next step is the eof step that ends the
          // run.
          pointer_ = static_cast<std::ptrdiff_t>(input_.size()) - 1;
        }
        return true;
    }
    return true;
  }

  bool scheme_start(int c) {
    if (is_alpha(c)) {
      buffer_.push_back(lower(c));
      state_ = State::scheme;
    } else {
      state_ = State::no_scheme;
      --pointer_;
    }
    return true;
  }

  bool scheme(int c) {
    if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
      buffer_.push_back(lower(c));
    } else if (c == ':') {
      set_scheme(std::move(buffer_));
      // A moved-from string has unspecified content, so it needs an explicit clear before it is
      // used again.
      buffer_.clear();
      if (url_.scheme == "file") {
        state_ = State::file;
      } else if (special() && base_ && base_->scheme == url_.scheme) {
        state_ = State::special_relative_or_authority;
      } else if (special()) {
        state_ = State::special_authority_slashes;
      } else if (remaining().starts_with('/')) {
        state_ = State::path_or_authority;
        ++pointer_;
      } else {
        // With no slash after the colon, as in "mailto:x", the path is kept as one text and not
        // split into segments.
        url_.opaque_path = true;
        state_ = State::opaque_path;
      }
    } else {
      // There was no scheme after all, as in "foo/bar": drop the collected text and start again
      // from the first byte, with pointer_ going from -1 to 0.
      buffer_.clear();
      state_ = State::no_scheme;
      pointer_ = -1;
    }
    return true;
  }

  bool no_scheme(int c) {
    if (!base_) return fail(url_error::relative_without_base);
    // An opaque path has no segments to resolve against, so only a fragment can be added to such a
    // base.
    if (base_->opaque_path && c != '#') return fail(url_error::relative_with_opaque_base);
    if (base_->opaque_path) {
      set_scheme(base_->scheme);
      url_.opaque_path = true;
      url_.opaque_path_text = base_->opaque_path_text;
      url_.query = base_->query;
      url_.fragment.emplace();
      state_ = State::fragment;
    } else {
      // From here on base_ is known to be non-null, which relative() and relative_slash() rely on.
      state_ = base_->scheme == "file" ? State::file : State::relative;
      --pointer_;
    }
    return true;
  }

  bool relative(int c) {
    set_scheme(base_->scheme);
    if (is_slash(c)) {
      state_ = State::relative_slash;
      return true;
    }
    copy_authority_from_base();
    url_.path_segments = base_->path_segments;
    url_.query = base_->query;
    // An empty reference or one that starts with "#" keeps the base's query, and "?" starts an
    // empty one. Anything else drops the query and the last segment: "c" against "/a/b?q" gives
    // "/a/c".
    if (!begin_query_or_fragment(c) && c != eof) {
      url_.query.reset();
      shorten_path();
      state_ = State::path;
      --pointer_;
    }
    return true;
  }

  bool authority(int c) {
    if (c == '@') {
      // Only the last "@" ends the credentials, so an earlier one was part of them and is put back
      // in escaped form. "u:p@q@h" gives the password "p%40q" and the host "h".
      if (at_sign_seen_) buffer_.insert(0, "%40");
      at_sign_seen_ = true;
      for (const char b : buffer_) {
        // The first colon splits the name from the password; a later one belongs to the password
        // and is encoded.
        if (b == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        percent_encode_append(password_token_seen_ ? url_.password : url_.username, static_cast<unsigned char>(b),
                              EncodeSet::userinfo);
      }
      buffer_.clear();
    } else if (c == eof || is_slash(c) || c == '?' || c == '#') {
      if (at_sign_seen_ && buffer_.empty()) return fail(url_error::empty_host);
      // What was collected since the last "@" is the host and port, not credentials. Go back to
      // its first byte for host() to read; the extra 1 makes up for the increment in run().
      pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::host;
    } else {
      buffer_.push_back(static_cast<char>(c));
    }
    return true;
  }

  // Parses the buffer as the host. On failure it passes on parse_host's message and returns false,
  // which the caller has to return too.
  bool set_host(bool opaque) {
    auto host = url_detail::parse_host(buffer_, opaque);
    if (!host.ok()) return fail(host.error().message);
    url_.host = std::move(host).value();
    buffer_.clear();
    return true;
  }

  bool host(int c) {
    if (c == ':' && !inside_brackets_) {
      if (buffer_.empty()) return fail(url_error::empty_host);
      if (!set_host(!special())) return false;
      state_ = State::port;
    } else if (c == eof || is_slash(c) || c == '?' || c == '#') {
      --pointer_;
      if (special() && buffer_.empty()) return fail(url_error::empty_host);
      if (!set_host(!special())) return false;
      state_ = State::path_start;
    } else {
      // Colons between brackets belong to an IPv6 literal and must not start the port.
      if (c == '[') inside_brackets_ = true;
      if (c == ']') inside_brackets_ = false;
      buffer_.push_back(static_cast<char>(c));
    }
    return true;
  }

  bool port(int c) {
    if (is_digit(c)) {
      buffer_.push_back(static_cast<char>(c));
    } else if (c == eof || is_slash(c) || c == '?' || c == '#') {
      if (!buffer_.empty()) {
        std::uint32_t value = 0;
        for (const char d : buffer_) {
          value = value * 10 + static_cast<std::uint32_t>(d - '0');
          // Testing after each digit keeps value from overflowing, however many digits follow.
          // Leading zeros do no harm: "00080" is 80.
          if (value > std::numeric_limits<std::uint16_t>::max()) return fail(url_error::invalid_port);
        }
        const auto port = static_cast<std::uint16_t>(value);
        if (default_port(url_.scheme) == port)
          url_.port.reset();
        else
          url_.port = port;
        buffer_.clear();
      }
      state_ = State::path_start;
      --pointer_;
    } else {
      return fail(url_error::invalid_port);
    }
    return true;
  }

  bool file(int c) {
    set_scheme("file");
    // A file URL has an empty host rather than none, unless the base or the input supplies one.
    url_.host.emplace();
    if (c == '/' || c == '\\') {
      state_ = State::file_slash;
    } else if (base_ && base_->scheme == "file") {
      url_.host = base_->host;
      url_.path_segments = base_->path_segments;
      url_.query = base_->query;
      if (!begin_query_or_fragment(c) && c != eof) {
        url_.query.reset();
        if (!starts_with_windows_drive_letter(from_pointer()))
          shorten_path();
        else
          url_.path_segments.clear();
        state_ = State::path;
        --pointer_;
      }
    } else {
      state_ = State::path;
      --pointer_;
    }
    return true;
  }

  bool file_slash(int c) {
    if (c == '/' || c == '\\') {
      state_ = State::file_host;
      return true;
    }
    if (base_ && base_->scheme == "file") {
      url_.host = base_->host;
      if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path_segments.empty() &&
          is_normalized_windows_drive_letter(base_->path_segments[0])) {
        url_.path_segments.push_back(base_->path_segments[0]);
      }
    }
    state_ = State::path;
    --pointer_;
    return true;
  }

  bool file_host(int c) {
    if (c != eof && c != '/' && c != '\\' && c != '?' && c != '#') {
      buffer_.push_back(static_cast<char>(c));
      return true;
    }
    --pointer_;
    if (is_windows_drive_letter(buffer_)) {
      // The buffer is kept: the drive letter becomes the first path segment.
      state_ = State::path;
    } else if (buffer_.empty()) {
      url_.host.emplace();
      state_ = State::path_start;
    } else {
      if (!set_host(false)) return false;
      if (url_.host == "localhost") url_.host.emplace();
      state_ = State::path_start;
    }
    return true;
  }

  bool path_start(int c) {
    if (special()) {
      state_ = State::path;
      if (c != '/' && c != '\\') --pointer_;
    } else if (!begin_query_or_fragment(c) && c != eof) {
      state_ = State::path;
      if (c != '/') --pointer_;
    }
    return true;
  }

  bool path(int c) {
    if (c != eof && !is_slash(c) && c != '?' && c != '#') {
      const auto run = run_until([](unsigned char b) { return b == '/' || b == '\\' || b == '?' || b == '#'; });
      percent_encode_append(buffer_, run, EncodeSet::path);
      skip(run);
      return true;
    }
    auto& segments = url_.path_segments;
    if (is_double_dot(buffer_)) {
      shorten_path();
      // Dots at the end of the path leave an empty last segment, so "/a/b/.." becomes "/a/". If a
      // slash follows, the next segment takes that place.
      if (!is_slash(c)) segments.emplace_back();
    } else if (is_single_dot(buffer_)) {
      if (!is_slash(c)) segments.emplace_back();
    } else {
      // Only the first segment can be a drive letter; "C|" is stored as "C:", the form
      // shorten_path() recognises.
      if (url_.scheme == "file" && segments.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
      // An empty buffer is stored as well, so "/a//b" keeps its three segments.
      segments.push_back(std::move(buffer_));
    }
    buffer_.clear();
    begin_query_or_fragment(c);
    return true;
  }

  bool opaque_path(int c) {
    if (begin_query_or_fragment(c) || c == eof) return true;
    if (c == ' ' && (remaining().starts_with('?') || remaining().starts_with('#'))) {
      // Kept visible, so that the space is not lost as trailing space of a URL without query.
      url_.opaque_path_text += "%20";
    } else {
      // Runs also stop at a space so that the test above sees each one: "a  ?" becomes "a %20?".
      const auto run = run_until([](unsigned char b) { return b == '?' || b == '#' || b == ' '; });
      percent_encode_append(url_.opaque_path_text, run, EncodeSet::c0_control);
      skip(run);
    }
    return true;
  }

  bool query(int c) {
    if (c == '#') {
      begin_query_or_fragment(c);
    } else if (c != eof) {
      const auto run = run_until([](unsigned char b) { return b == '#'; });
      // The two sets differ only in "'", which is encoded for special schemes and left alone for
      // others.
      percent_encode_append(*url_.query, run, special() ? EncodeSet::special_query : EncodeSet::query);
      skip(run);
    }
    return true;
  }
};

// An upper bound of href().size(), without building it.
std::size_t serialised_size(const Url& url) {
  const auto length = [](const std::optional<std::string>& part) { return part ? part->size() : 0; };
  // The port and separators such as "://", "@", "?" and "#" have no term of their own, so the
  // fixed 16 has to cover them for the bound to hold.
  std::size_t size = url.scheme.size() + url.username.size() + url.password.size() + length(url.host) +
                     url.opaque_path_text.size() + length(url.query) + length(url.fragment) + 16;
  for (const auto& segment : url.path_segments)
    size += segment.size() + 1;
  return size;
}

}  // namespace

Result<Url> parse_url(std::string_view input, const Url* base) {
  // Checked before any copy is made; the result is measured again below because encoding can
  // lengthen it.
  if (input.size() > std::numeric_limits<std::uint32_t>::max()) return Failure{std::string(url_error::too_long)};
  std::string text = preprocess(input);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  // The parser copies and encodes bytes without decoding them, so malformed UTF-8 has to be
  // repaired before it starts.
  if (!is_valid_utf8({bytes, text.size()})) text = utf8_lossy(text);
  auto outcome = Parser(std::move(text), base).run();
  // Percent-encoding can make the serialisation up to nine times longer than the input.
  if (outcome.ok() && serialised_size(outcome.value()) > std::numeric_limits<std::uint32_t>::max()) {
    return Failure{std::string(url_error::too_long)};
  }
  return outcome;
}

}  // namespace quenlor::util
