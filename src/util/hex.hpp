#pragma once
// Bytes as pairs of hexadecimal digits: the one spelling behind every hexadecimal and percent
// encoder in the program (URLs, script escapes, digests in file names).

#include <cstdint>
#include <span>
#include <string>

namespace quenlor::util {

// URLs and escapes prefer upper case; digests are written in lower case.
enum class HexCase { upper, lower };

void append_hex(std::string& out, unsigned char byte, HexCase letters = HexCase::upper);

std::string hex_encode(std::span<const std::uint8_t> bytes, HexCase letters = HexCase::lower);

// The value of one hexadecimal digit in either case, or -1 for any other character.
int hex_value(char c);

}  // namespace quenlor::util
