/*
 * Picks the content type of a response from its first bytes, or from its path when the bytes say
 * nothing. decide_content_type settles ".svg" paths first, then asks sniff, which walks
 * kSignatures and stops at the first row whose test accepts the body, and last falls back to the
 * extension table. The row tests are built from small bounds-checked helpers, so a short or empty
 * body fails a test instead of being read past its end. Nothing here allocates or keeps state: the
 * results are views of literals and pointers into a constant table.
 */
#include "site/content_type.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <string>

namespace quenlor::site {

namespace {

using Body = std::span<const std::uint8_t>;

// True when the body holds exactly these bytes from offset on. The list is of int so that a row
// can mix characters and values above 0x7F, such as 'B', 'C', 0xC0, without a narrowing error;
// each is cut to a byte before the comparison.
bool at(Body b, std::size_t offset, std::initializer_list<int> bytes) {
  if (b.size() < offset + bytes.size()) return false;
  std::size_t i = offset;
  for (int byte : bytes) {
    if (b[i++] != static_cast<std::uint8_t>(byte)) return false;
  }
  return true;
}

bool at(Body b, std::size_t offset, std::string_view text) {
  // This must come before the iterator is moved by offset, which would otherwise pass the end of a
  // short body. A body of exactly offset plus the text's length is long enough.
  if (b.size() < offset + text.size()) return false;
  return std::equal(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char c, std::uint8_t u) { return static_cast<std::uint8_t>(c) == u; });
}

// The limit bounds the end of a match, not its start: with "word/" and a limit of 8192, the last
// start tried is 8187. It also caps the cost of the search on large bodies.
bool contains(Body b, std::string_view text, std::size_t limit) {
  const std::size_t end = std::min(b.size(), limit);
  // Guards bodies shorter than the text; the loop below then has at least one start to try.
  if (end < text.size()) return false;
  for (std::size_t i = 0; i + text.size() <= end; ++i) {
    if (at(b, i, text)) return true;
  }
  return false;
}

// Reads without a bounds check: the caller must know that offset + 4 bytes are there. The bytes
// are widened before the shift, so that a high top byte doesn't shift into the sign bit of an int.
std::uint32_t le32(Body b, std::size_t offset) {
  return static_cast<std::uint32_t>(b[offset]) | static_cast<std::uint32_t>(b[offset + 1]) << 8 |
         static_cast<std::uint32_t>(b[offset + 2]) << 16 | static_cast<std::uint32_t>(b[offset + 3]) << 24;
}

// ISO base media files: "ftyp" at 4, major brand at 8.
bool ftyp(Body b, std::initializer_list<std::string_view> brands) {
  if (!at(b, 4, "ftyp") || b.size() < 12) return false;
  // Only the major brand counts; the list of compatible brands that follows it in the file is not
  // looked at.
  for (auto brand : brands) {
    if (at(b, 8, brand)) return true;
  }
  return false;
}

// The eight-byte header of an OLE compound file, the container of the older Office formats and of
// installer packages.
bool ole(Body b) { return at(b, 0, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}); }
bool zip(Body b) {
  // Three record types can open an archive: 3,4 is a file entry, 5,6 the end record of an archive
  // without entries, and 7,8 the mark of a split one.
  return b.size() > 3 && b[0] == 'P' && b[1] == 'K' &&
         ((b[2] == 3 && b[3] == 4) || (b[2] == 5 && b[3] == 6) || (b[2] == 7 && b[3] == 8));
}
// Office Open XML and OpenDocument containers name their parts early in the archive.
bool zip_naming(Body b, std::string_view part) { return zip(b) && contains(b, part, 8192); }
// Needs the archive's first entry to be named "mimetype" and stored uncompressed: a file entry's
// fixed header is 30 bytes, the name takes 8, and with no extra field the content starts at 38. An
// archive that puts another entry first fails here and is left to the plain zip row.
bool zip_mimetype(Body b, std::string_view mime) { return zip(b) && at(b, 30, "mimetype") && at(b, 38, mime); }

// Portable executable: "MZ", then the PE header at the offset stored at 0x3C.
std::optional<std::uint16_t> pe_characteristics(Body b) {
  // The size check covers the four bytes at 0x3C to 0x3F that le32 reads next.
  if (!at(b, 0, "MZ") || b.size() < 0x40) return std::nullopt;
  const std::uint32_t pe = le32(b, 0x3C);
  // The offset comes from the file and can be any 32-bit value. Comparing it with the size first
  // keeps the unsigned subtraction from wrapping; 24 is the 4-byte signature plus the 20-byte file
  // header.
  if (pe > b.size() || b.size() - pe < 24 || !at(b, pe, {'P', 'E', 0, 0})) return std::nullopt;
  // The flags are the last two bytes of that header, low byte first: 0x22 then 0x20 gives 0x2022.
  return static_cast<std::uint16_t>(b[pe + 22] | b[pe + 23] << 8);
}
// The flag that marks a library: set in 0x2022, clear in 0x0022. It is what divides the exe row
// from the dll row.
constexpr std::uint16_t kImageFileDll = 0x2000;

bool is_exe(Body b) {
  // Checked here as well because nullopt doesn't tell a body without "MZ" from one that has it but
  // no PE header.
  if (!at(b, 0, "MZ")) return false;
  const auto characteristics = pe_characteristics(b);
  // "MZ" without a readable PE header, as in an old DOS program, counts as an executable. is_dll
  // needs the flag itself, so no body satisfies both.
  return !characteristics || (*characteristics & kImageFileDll) == 0;
}
bool is_dll(Body b) {
  const auto characteristics = pe_characteristics(b);
  return characteristics && (*characteristics & kImageFileDll) != 0;
}

// Either a leading ID3 tag or a bare audio frame. The second bytes accepted here differ from those
// of the aac row, which also starts with 0xFF.
bool is_mp3(Body b) {
  if (at(b, 0, "ID3")) return true;
  return b.size() > 2 && b[0] == 0xFF && (b[1] == 0xFB || b[1] == 0xF3 || b[1] == 0xF2);
}

// The format's mark sits at 34, behind variable fields, so the version bytes at 8 are compared
// too; 36 is the least size that holds the mark.
bool is_eot(Body b) {
  return b.size() >= 36 && b[34] == 0x4C && b[35] == 0x50 &&
         (at(b, 8, {0x01, 0x00, 0x00}) || at(b, 8, {0x02, 0x00, 0x01}) || at(b, 8, {0x02, 0x00, 0x02}));
}

bool is_html(Body b) {
  // Written in upper case because only the body's letters are folded before the comparison; an
  // entry in lower case would never match.
  static constexpr std::array<std::string_view, 17> kStarts = {
      "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
      "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--"};
  std::size_t i = 0;
  // Leading white space is skipped before the tag. A body of nothing but white space ends with i
  // at its size, and every entry is then too long for it.
  while (i < b.size() && (b[i] == '\t' || b[i] == '\n' || b[i] == '\f' || b[i] == '\r' || b[i] == ' '))
    ++i;
  for (std::string_view start : kStarts) {
    // The extra byte is for the character after the tag, so "<p" alone is not HTML. i never
    // exceeds the size, so the subtraction can't wrap.
    if (b.size() - i < start.size() + 1) continue;
    bool same = true;
    for (std::size_t k = 0; k < start.size() && same; ++k) {
      const auto c = static_cast<unsigned char>(b[i + k]);
      // Folds ASCII letters only: 'd' is 100, less 32 is 68, 'D'. Other bytes are compared as they
      // are.
      const auto upper = (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
      same = upper == static_cast<unsigned char>(start[k]);
    }
    // The tag must end here. "<BODY>" passes the letters of "<B" but has 'O' next, so that entry
    // is refused and "<BODY" accepts it later.
    const std::uint8_t after = b[i + start.size()];
    if (same && (after == '>' || after == ' ')) return true;
  }
  return false;
}

// Order matters, since the first match wins: a narrow test must stand above the wider one that
// would also accept its files. So cr2 is above tif, mkv above webm, opus above ogg, deb above ar,
// and the docx, xlsx, pptx and OpenDocument rows above zip. The array's size must follow the
// number of rows: one too many doesn't compile, while one too few leaves a row with a null test
// that sniff would call. The lambdas capture nothing, which is what lets them become plain
// function pointers.
constexpr std::array<Signature, 96> kSignatures = {{
    {"application/wasm", "wasm", [](Body b) { return at(b, 0, {0x00, 0x61, 0x73, 0x6D, 0x01, 0x00, 0x00, 0x00}); }},
    {"application/x-executable", "elf", [](Body b) { return at(b, 0, {0x7F, 'E', 'L', 'F'}); }},
    {"application/vnd.microsoft.portable-executable", "exe", is_exe},
    {"application/vnd.microsoft.portable-executable", "dll", is_dll},
    {"application/java", "class", [](Body b) { return at(b, 0, {0xCA, 0xFE, 0xBA, 0xBE}) && b.size() > 7 && b[7] > 0x2C; }},
    {"application/llvm", "bc", [](Body b) { return at(b, 0, {'B', 'C', 0xC0, 0xDE}); }},
    {"application/x-mach-binary", "mach", [](Body b) {
       // Universal binaries share 0xCAFEBABE with Java classes, and byte 7 divides them. In a
       // class it is the low byte of the major version, 52 for Java 8; in a binary it is the low
       // byte of the architecture count, such as 2. Up to 0x2C, which is 44, the body is taken as
       // Mach-O, and above that by the class row.
       return at(b, 0, {0xFE, 0xED, 0xFA, 0xCE}) || at(b, 0, {0xFE, 0xED, 0xFA, 0xCF}) ||
              at(b, 0, {0xCE, 0xFA, 0xED, 0xFE}) || at(b, 0, {0xCF, 0xFA, 0xED, 0xFE}) ||
              (at(b, 0, {0xCA, 0xFE, 0xBA, 0xBE}) && b.size() > 7 && b[7] <= 0x2C);
     }},
    {"application/vnd.android.dex", "dex", [](Body b) { return at(b, 0, {'d', 'e', 'x', '\n'}) && b.size() > 7 && b[7] == 0; }},
    {"application/vnd.android.dey", "dey", [](Body b) { return at(b, 0, {'d', 'e', 'y', '\n'}) && b.size() > 7 && b[7] == 0; }},
    {"application/x-x509-ca-cert", "der", [](Body b) { return at(b, 0, {0x30, 0x82}); }},
    {"application/x-executable", "obj", [](Body b) {
       // Two bytes are all that is compared, so this is one of the loosest tests in the table.
       return at(b, 0, {0x4C, 0x01}) || at(b, 0, {0x64, 0x86}) || at(b, 0, {0x64, 0xAA});
     }},
    {"application/x-x509-ca-cert", "pem", [](Body b) { return at(b, 0, "-----BEGIN "); }},
    {"application/epub+zip", "epub", [](Body b) { return zip_mimetype(b, "application/epub+zip"); }},
    {"application/x-mobipocket-ebook", "mobi", [](Body b) { return at(b, 60, "BOOKMOBI"); }},
    {"image/jpeg", "jpg", [](Body b) { return at(b, 0, {0xFF, 0xD8, 0xFF}); }},
    {"image/jp2", "jp2", [](Body b) { return at(b, 0, {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A}); }},
    {"image/png", "png", [](Body b) { return at(b, 0, {0x89, 0x50, 0x4E, 0x47}); }},
    {"image/gif", "gif", [](Body b) { return at(b, 0, "GIF8"); }},
    {"image/webp", "webp", [](Body b) { return at(b, 0, "RIFF") && at(b, 8, "WEBP"); }},
    {"image/x-canon-cr2", "cr2", [](Body b) { return at(b, 0, {'I', 'I', 0x2A, 0x00}) && at(b, 8, "CR"); }},
    {"image/tiff", "tif", [](Body b) { return at(b, 0, {'I', 'I', 0x2A, 0x00}) || at(b, 0, {'M', 'M', 0x00, 0x2A}); }},
    {"image/bmp", "bmp", [](Body b) { return at(b, 0, "BM") && b.size() > 14; }},
    {"image/vnd.ms-photo", "jxr", [](Body b) { return at(b, 0, {'I', 'I', 0xBC}); }},
    {"image/vnd.adobe.photoshop", "psd", [](Body b) { return at(b, 0, "8BPS"); }},
    {"image/vnd.microsoft.icon", "ico", [](Body b) { return at(b, 0, {0x00, 0x00, 0x01, 0x00}); }},
    {"image/heif", "heif", [](Body b) { return ftyp(b, {"heic", "heix", "heim", "heis", "mif1", "msf1"}); }},
    {"image/avif", "avif", [](Body b) { return ftyp(b, {"avif", "avis"}); }},
    {"image/jxl", "jxl", [](Body b) {
       // Either the bare code stream, known by two bytes, or the boxed form with its full
       // twelve-byte signature.
       return at(b, 0, {0xFF, 0x0A}) || at(b, 0, {0x00, 0x00, 0x00, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A});
     }},
    {"image/openraster", "ora", [](Body b) { return zip_mimetype(b, "image/openraster"); }},
    {"image/vnd.djvu", "djvu", [](Body b) { return at(b, 0, "AT&TFORM") && at(b, 12, "DJV"); }},
    {"video/mp4", "mp4", [](Body b) {
       // Brands are four bytes, case-sensitive, and padded with spaces, which are part of the
       // comparison. A brand must stand in one ftyp row only, or the upper row takes it.
       return ftyp(b, {"avc1", "dash", "iso2", "iso3", "iso4", "iso5", "iso6", "isom", "mmp4", "mp41", "mp42",
                       "mp4v", "mp71", "MSNV", "NDAS", "NDSC", "NDSH", "NDSM", "NDSP", "NDSS", "NDXC", "NDXH",
                       "NDXM", "NDXP", "NDXS", "F4V ", "F4P "});
     }},
    {"video/x-m4v", "m4v", [](Body b) { return ftyp(b, {"M4V ", "M4VH", "M4VP"}); }},
    {"video/x-matroska", "mkv", [](Body b) { return at(b, 0, {0x1A, 0x45, 0xDF, 0xA3}) && contains(b, "matroska", 64); }},
    {"video/webm", "webm", [](Body b) { return at(b, 0, {0x1A, 0x45, 0xDF, 0xA3}); }},
    {"video/quicktime", "mov", [](Body b) {
       // Older QuickTime files have no ftyp box and open directly with another one; its type is at
       // 4, after the box's 4-byte length.
       return ftyp(b, {"qt  "}) || at(b, 4, "moov") || at(b, 4, "mdat") || at(b, 4, "wide") || at(b, 4, "free");
     }},
    {"video/x-msvideo", "avi", [](Body b) { return at(b, 0, "RIFF") && at(b, 8, "AVI "); }},
    {"video/x-ms-wmv", "wmv", [](Body b) { return at(b, 0, {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11}); }},
    {"video/mpeg", "mpg", [](Body b) { return at(b, 0, {0x00, 0x00, 0x01}) && b.size() > 3 && b[3] >= 0xB0 && b[3] <= 0xBF; }},
    {"video/x-flv", "flv", [](Body b) { return at(b, 0, {'F', 'L', 'V', 0x01}); }},
    {"audio/midi", "midi", [](Body b) { return at(b, 0, "MThd"); }},
    {"audio/mpeg", "mp3", is_mp3},
    {"audio/m4a", "m4a", [](Body b) { return ftyp(b, {"M4A "}); }},
    {"audio/opus", "opus", [](Body b) { return at(b, 0, "OggS") && at(b, 28, "OpusHead"); }},
    {"audio/ogg", "ogg", [](Body b) { return at(b, 0, "OggS"); }},
    {"audio/x-flac", "flac", [](Body b) { return at(b, 0, "fLaC"); }},
    {"audio/x-wav", "wav", [](Body b) { return at(b, 0, "RIFF") && at(b, 8, "WAVE"); }},
    {"audio/amr", "amr", [](Body b) { return at(b, 0, "#!AMR\n"); }},
    {"audio/aac", "aac", [](Body b) { return b.size() > 1 && b[0] == 0xFF && (b[1] == 0xF1 || b[1] == 0xF9); }},
    {"audio/x-aiff", "aiff", [](Body b) { return at(b, 0, "FORM") && at(b, 8, "AIFF"); }},
    {"audio/x-dsf", "dsf", [](Body b) { return at(b, 0, "DSD "); }},
    {"audio/x-ape", "ape", [](Body b) { return at(b, 0, "MAC "); }},
    {"application/font-woff", "woff", [](Body b) { return at(b, 0, {0x77, 0x4F, 0x46, 0x46, 0x00, 0x01, 0x00, 0x00}); }},
    {"application/font-woff", "woff2", [](Body b) { return at(b, 0, {0x77, 0x4F, 0x46, 0x32, 0x00, 0x01, 0x00, 0x00}); }},
    {"application/font-sfnt", "ttf", [](Body b) { return at(b, 0, {0x00, 0x01, 0x00, 0x00, 0x00}); }},
    {"application/font-sfnt", "otf", [](Body b) { return at(b, 0, {0x4F, 0x54, 0x54, 0x4F, 0x00}); }},
    {"application/msword", "doc", [](Body b) { return ole(b) && contains(b, "W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t", 1 << 16); }},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx",
     [](Body b) { return zip_naming(b, "word/"); }},
    {"application/vnd.ms-excel", "xls", [](Body b) { return ole(b) && contains(b, "W\0o\0r\0k\0b\0o\0o\0k", 1 << 16); }},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx",
     [](Body b) { return zip_naming(b, "xl/"); }},
    {"application/vnd.ms-powerpoint", "ppt",
     [](Body b) { return ole(b) && contains(b, "P\0o\0w\0e\0r\0P\0o\0i\0n\0t", 1 << 16); }},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx",
     [](Body b) { return zip_naming(b, "ppt/"); }},
    {"application/vnd.oasis.opendocument.text", "odt",
     [](Body b) { return zip_mimetype(b, "application/vnd.oasis.opendocument.text"); }},
    {"application/vnd.oasis.opendocument.spreadsheet", "ods",
     [](Body b) { return zip_mimetype(b, "application/vnd.oasis.opendocument.spreadsheet"); }},
    {"application/vnd.oasis.opendocument.presentation", "odp",
     [](Body b) { return zip_mimetype(b, "application/vnd.oasis.opendocument.presentation"); }},
    {"application/epub+zip", "epub", [](Body b) { return zip_mimetype(b, "application/epub+zip"); }},
    {"application/zip", "zip", zip},
    {"application/x-tar", "tar", [](Body b) { return at(b, 257, "ustar"); }},
    {"application/x-par2", "par2", [](Body b) { return at(b, 0, {'P', 'A', 'R', '2', 0, 'P', 'K', 'T'}); }},
    {"application/vnd.rar", "rar", [](Body b) { return at(b, 0, {'R', 'a', 'r', '!', 0x1A, 0x07}); }},
    {"application/gzip", "gz", [](Body b) { return at(b, 0, {0x1F, 0x8B, 0x08}); }},
    {"application/x-bzip2", "bz2", [](Body b) { return at(b, 0, "BZh"); }},
    {"application/vnd.bzip3", "bz3", [](Body b) { return at(b, 0, "BZ3v1"); }},
    {"application/x-7z-compressed", "7z", [](Body b) { return at(b, 0, {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C}); }},
    {"application/x-xz", "xz", [](Body b) { return at(b, 0, {0xFD, '7', 'z', 'X', 'Z', 0x00}); }},
    {"application/pdf", "pdf", [](Body b) { return at(b, 0, "%PDF"); }},
    {"application/x-shockwave-flash", "swf", [](Body b) {
       // Only the first letter differs between the uncompressed and the two compressed forms.
       return (at(b, 0, "CWS") || at(b, 0, "FWS") || at(b, 0, "ZWS"));
     }},
    {"application/rtf", "rtf", [](Body b) { return at(b, 0, "{\\rtf"); }},
    {"application/octet-stream", "eot", is_eot},
    {"application/postscript", "ps", [](Body b) { return at(b, 0, "%!"); }},
    {"application/vnd.sqlite3", "sqlite", [](Body b) { return at(b, 0, std::string_view("SQLite format 3\0", 16)); }},
    {"application/x-nintendo-nes-rom", "nes", [](Body b) { return at(b, 0, {'N', 'E', 'S', 0x1A}); }},
    {"application/x-google-chrome-extension", "crx", [](Body b) { return at(b, 0, "Cr24"); }},
    {"application/vnd.ms-cab-compressed", "cab", [](Body b) { return at(b, 0, "MSCF") || at(b, 0, "ISc("); }},
    {"application/vnd.debian.binary-package", "deb", [](Body b) { return at(b, 0, "!<arch>\ndebian-binary"); }},
    {"application/x-unix-archive", "ar", [](Body b) { return at(b, 0, "!<arch>\n"); }},
    {"application/x-compress", "Z", [](Body b) { return at(b, 0, {0x1F, 0xA0}) || at(b, 0, {0x1F, 0x9D}); }},
    {"application/x-lzip", "lz", [](Body b) { return at(b, 0, "LZIP"); }},
    {"application/x-rpm", "rpm", [](Body b) { return at(b, 0, {0xED, 0xAB, 0xEE, 0xDB}); }},
    {"application/dicom", "dcm", [](Body b) { return at(b, 128, "DICM"); }},
    {"application/zstd", "zst", [](Body b) { return at(b, 0, {0x28, 0xB5, 0x2F, 0xFD}); }},
    {"application/x-lz4", "lz4", [](Body b) { return at(b, 0, {0x04, 0x22, 0x4D, 0x18}); }},
    {"application/x-ole-storage", "msi", ole},
    {"application/x-cpio", "cpio", [](Body b) {
       // The binary form stores octal 070707, which is 0x71C7, as a 16-bit number in the writer's
       // byte order, hence both orders. The other three are the same kind of mark written as ASCII
       // digits.
       return at(b, 0, {0xC7, 0x71}) || at(b, 0, {0x71, 0xC7}) || at(b, 0, "070707") || at(b, 0, "070701") ||
              at(b, 0, "070702");
     }},
    {"text/html", "html", is_html},
    {"text/xml", "xml", [](Body b) { return at(b, 0, "<?xml "); }},
    {"application/x-sh", "sh", [](Body b) { return at(b, 0, "#!/"); }},
}};

}  // namespace

std::span<const Signature> signature_table() { return kSignatures; }

// The pointer is into the constant table, so it stays valid and is not the caller's to free. An
// empty body matches no row.
const Signature* sniff(std::span<const std::uint8_t> body) {
  for (const Signature& row : kSignatures) {
    if (row.matches(body)) return &row;
  }
  return nullptr;
}

// Case-sensitive, and the last dot is sought in the whole path: "app.min.js" gives "js", while
// "v1.2/page" gives "2/page", which is in no row and so becomes "text/html".
std::string_view content_type_for_extension(std::string_view path) {
  const auto dot = path.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
  struct Row {
    std::string_view ext;
    std::string_view type;
  };
  // Style sheets, scripts and JSON have no signature, so this table is what types them. Rows such
  // as "mp4" and "ico" count only when the body wasn't recognised.
  static constexpr std::array<Row, 16> kExtensions = {{
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  }};
  for (const Row& row : kExtensions) {
    if (row.ext == ext) return row.type;
  }
  return "text/html";
}

std::string_view decide_content_type(std::span<const std::uint8_t> body, std::string_view path) {
  // An SVG often opens with "<?xml ", which the signatures would report as "text/xml"; the path
  // has to be asked before the body.
  if (path.ends_with(".svg")) return content_type_for_extension(path);
  // The body outranks the extension: PNG bytes under "a.txt" are sent as "image/png".
  if (const Signature* row = sniff(body); row != nullptr && row->content_type != "text/plain") {
    return row->content_type;
  }
  return content_type_for_extension(path);
}

}  // namespace quenlor::site
