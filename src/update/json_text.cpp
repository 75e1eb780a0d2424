#include "update/json_text.hpp"

#include <string>

namespace quenlor::update {
namespace {

using nlohmann::json;

// A first pass that builds nothing: it finds the first fault and where it is, and stops at the
// depth limit before any value is built.
class Checker final : public nlohmann::json_sax<json> {
 public:
  explicit Checker(std::string_view text) : text_(text) {}

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return deeper(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return shallower(); }
  bool start_array(std::size_t) override { return deeper(); }
  bool end_array() override { return shallower(); }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override {
    std::string what;
    if (error.id == 406) {
      what = "number out of range";
    } else if (position >= text_.size()) {
      what = "unexpected end of the text";
    } else {
      what = "not valid JSON";
    }
    fault_ = what + " at " + place(position);
    return false;
  }

  const std::string& fault() const { return fault_; }

 private:
  bool deeper() {
    if (++depth_ <= kMaxJsonDepth) return true;
    fault_ = "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return false;
  }
  bool shallower() {
    --depth_;
    return true;
  }

  // Line and column (from 1) of the character at `position` (the count of characters read).
  std::string place(std::size_t position) const {
    const std::size_t at = std::min(position, text_.size());
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i + 1 < at; ++i) {
      if (text_[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    const std::size_t column = at > line_start ? at - line_start : 1;
    return "line " + std::to_string(line) + " column " + std::to_string(column);
  }

  std::string_view text_;
  int depth_ = 0;
  std::string fault_;
};

}  // namespace

Result<json> read_json_text(std::string_view text) try {
  Checker checker(text);
  const bool valid = json::sax_parse(text.begin(), text.end(), &checker, nlohmann::detail::input_format_t::json,
                                     /*strict=*/true, /*ignore_comments=*/false);
  if (!valid) return Failure{checker.fault().empty() ? std::string("not valid JSON") : checker.fault()};
  json value = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return Failure{"not valid JSON"};
  return value;
} catch (const std::exception&) {
  // Nothing but a lack of memory is left to throw here.
  return Failure{"not enough memory to read the text"};
}

}  // namespace quenlor::update
