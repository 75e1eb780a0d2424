/*
 * Follows a request address through the steps that answer it, against small stores packed in
 * memory. An address is cut to its path, the path becomes a store key, the key finds a file or
 * falls back to the home page, and the body and the requested path decide the content type. The
 * response tests then run the same chain through handle_site_request and check status, header
 * order and body. The last tests feed the signature and extension tables directly. Tests share one
 * read-only store built from the placeholder site, and those that need odd names or bytes pack
 * their own.
 */
#include "test_store.hpp"

#include "site/content_type.hpp"
#include "site/resolver.hpp"

#include <gtest/gtest.h>

namespace {

using namespace quenlor::site;
using quenlor::test::PackedTestStore;
using quenlor::test::text_of;

// The static is packed on the first call and kept until the process ends, so tests can hold
// references into its store without packing the folder again.
const PackedTestStore& placeholder() {
  static const PackedTestStore packed(quenlor::test::placeholder_site());
  return packed;
}

// With no extra headers and no policy, a response carries just the origin and the content type.
// Tests that need more copy this and change the copy.
const ServeSettings kMain{
    .scheme = "quenlor", .window_origin = "quenlor://localhost", .extra_headers = {}, .content_security_policy = {}};

std::string header(const SiteResponse& response, std::string_view name) {
  for (const auto& h : response.headers) {
    if (h.name == name) return h.value;
  }
  return "<none>";
}

// Each address passes through extract_path and then resolve. An unknown page, a path with "..", a
// wrong case, a broken percent escape and a foreign host all end at "/index.html" and still count
// as resolved.
TEST(Resolver, PathFormsReachTheirFiles) {
  struct Case {
    std::string uri;
    std::string key;
    std::string type;
  };
  // These two keys are reached by different completions: a folder path gains "/index.html", while
  // a page path without an extension gains ".html".
  const std::string list = "/zelk/2031-04abcd/index.html";
  const std::string day = "/zelk/2031-04abcd/2031-04abcd-07/1271.html";
  const Case cases[] = {
      {"quenlor://localhost", "/index.html", "text/html"},
      {"quenlor://localhost/", "/index.html", "text/html"},
      {"quenlor://localhost/zelk/2031-04abcd", list, "text/html"},
      {"quenlor://localhost/zelk/2031-04abcd/", list, "text/html"},
      {"quenlor://localhost/zelk/2031-04abcd/index.html", list, "text/html"},
      {"quenlor://localhost/zelk/2031-04abcd/2031-04abcd-07/1271", day, "text/html"},
      {"quenlor://localhost/zelk/2031-04abcd/2031-04abcd-07/1271.html#top", day, "text/html"},
      {"quenlor://localhost/zelk//2031-04abcd/./2031-04abcd-07/1271.html", day, "text/html"},
      {"quenlor://localhost/zelk\\2031-04abcd\\2031-04abcd-07\\1271.html", day, "text/html"},
      {"quenlor://localhost/zelk%2F2031-04abcd%2F2031-04abcd-07%2F1271", day, "text/html"},
      {"quenlor://localhost/no/such/page", "/index.html", "text/html"},
      {"quenlor://localhost/a/../index.html", "/index.html", "text/html"},  // no climbing: a fallback
      {"quenlor://localhost/INDEX.HTML", "/index.html", "text/html"},
      {"quenlor://localhost/index%2Ehtml", "/index.html", "text/html"},
      {"quenlor://localhost/index%2xhtml", "/index.html", "text/html"},
      {"quenlor://otherhost/zelk/2031-04abcd/index.html", "/index.html", "text/html"},
      {"quenlor://localhost/static/themes/o/js/js.js?v=2", "/static/themes/o/js/js.js", "text/javascript"},
      {"quenlor://localhost/static/themes/o/js/js.js?v=2#x", "/static/themes/o/js/js.js", "text/javascript"},
      {"quenlor://localhost/static/themes/o/style.css", "/static/themes/o/style.css", "text/css"},
      {"quenlor://localhost/pagefind/pagefind-entry.json", "/pagefind/pagefind-entry.json", "application/json"},
      {"quenlor://localhost/static/themes/o/logo.svg", "/static/themes/o/logo.svg", "image/svg+xml"},
      {"quenlor://localhost/static/themes/o/logo.png", "/static/themes/o/logo.png", "image/png"},
      {"quenlor://localhost/static/themes/o/fonts/placeholder-font.woff?v=4.5.0",
       "/static/themes/o/fonts/placeholder-font.woff", "application/font-woff"},
      {"quenlor://localhost/static/themes/o/fonts/placeholder-font.woff2?v=4.5.0",
       "/static/themes/o/fonts/placeholder-font.woff2", "application/font-woff"},
      {"quenlor://localhost/static/themes/o/fonts/placeholder-font.ttf", "/static/themes/o/fonts/placeholder-font.ttf",
       "application/font-sfnt"},
      {"quenlor://localhost/static/themes/o/fonts/placeholder-font.otf", "/static/themes/o/fonts/placeholder-font.otf",
       "application/font-sfnt"},
      {"quenlor://localhost/static/themes/o/fonts/placeholder-font.eot?#iefix",
       "/static/themes/o/fonts/placeholder-font.eot", "text/html"},
      {"quenlor://localhost/pagefind/fragment/zh-cn_0000002.pf_fragment",
       "/pagefind/fragment/zh-cn_0000002.pf_fragment", "application/gzip"},
      {"quenlor://localhost/pagefind/index/zh-cn_0000001.pf_index", "/pagefind/index/zh-cn_0000001.pf_index",
       "application/gzip"},
      {"quenlor://localhost/pagefind/pagefind.zh-cn_0000000.pf_meta", "/pagefind/pagefind.zh-cn_0000000.pf_meta",
       "application/gzip"},
      {"quenlor://localhost/pagefind/wasm.zh-cn.pagefind", "/pagefind/wasm.zh-cn.pagefind", "application/gzip"},
  };
  const SiteStore& store = placeholder().store();
  for (const auto& c : cases) {
    // The ASSERT comes before std::get, which would throw on the other alternative and lose the
    // address that the message prints.
    const auto result = resolve(store, extract_path(c.uri));
    ASSERT_TRUE(std::holds_alternative<Resolved>(result)) << c.uri;
    const auto& resolved = std::get<Resolved>(result);
    EXPECT_EQ(resolved.key, c.key) << c.uri;
    EXPECT_EQ(resolved.content_type, c.type) << c.uri;
    // The expected key is looked up, not resolved.key, so a wrong choice of file shows up in the
    // body as well as in the key.
    EXPECT_EQ(resolved.body, *store.look_up(c.key)) << c.uri;  // untouched: gzip files byte for byte
  }
}

// A key has one leading slash, forward slashes only, and no empty or "." segments. For example
// "zelk//a/./b" loses its empty and "." parts and becomes "/zelk/a/b". A ".." is kept as plain
// text instead of removing the segment before it, so such a key doesn't collapse into the name of
// another file.
TEST(Resolver, KeyRule) {
  const std::pair<std::string, std::string> cases[] = {{"zelk//a/./b", "/zelk/a/b"},
                                                       {"zelk\\a", "/zelk/a"},
                                                       {"a/../index.html", "/a/../index.html"},
                                                       {"./a/", "/a"},
                                                       {"", "/"},
                                                       {"\\\\", "/"},
                                                       {"a b", "/a b"}};
  for (const auto& [path, key] : cases)
    EXPECT_EQ(entry_key(path), key) << path;
}

// An address without a path gives an empty string, which entry_key then turns into "/". A foreign
// host gives the same empty string, so it also leads to the home page.
TEST(Resolver, PathExtraction) {
  EXPECT_EQ(extract_path("quenlor://localhost"), "");
  EXPECT_EQ(extract_path("quenlor://localhost/a/b?x=1#y"), "/a/b");
  // The cut is made at whichever of "?" and "#" comes first. Here "#" does, so "?x" is part of the
  // fragment and goes with it.
  EXPECT_EQ(extract_path("quenlor://localhost/a#y?x"), "/a");
  EXPECT_EQ(extract_path("quenlor://localhostx/a"), "x/a");  // the origin text is a prefix, as the web view sends it
  EXPECT_EQ(extract_path("quenlor://example/a"), "");
  EXPECT_EQ(extract_path("quenlor://"), "");
  // Only the scheme and host are rewritten. The query stays, because extract_path is the step that
  // drops it, and an address on another host comes back unchanged.
  EXPECT_EQ(to_scheme_form("http://quenlor.localhost/a/b?x"), "quenlor://localhost/a/b?x");
  EXPECT_EQ(to_scheme_form("https://quenlor.localhost/"), "quenlor://localhost/");
  EXPECT_EQ(to_scheme_form("http://example.com/"), "http://example.com/");
}

TEST(Resolver, PagesWithInvalidUtf8AreRepairedOtherFilesAreNot) {
  const auto result = resolve(placeholder().store(), "/static/broken.html");
  const auto& resolved = std::get<Resolved>(result);
  // EF BF BD is U+FFFD in UTF-8. The page must show two replacements before " bytes " and one
  // before "</p>", so neighbouring bad bytes are not merged into one mark.
  EXPECT_NE(text_of(resolved.body).find("bad \xEF\xBF\xBD\xEF\xBF\xBD bytes \xEF\xBF\xBD</p>"), std::string::npos);

  // The script's text is written as two literals because a hex escape takes in every hex digit
  // that follows: "\xFFb" would be read as one escape. The name "/page%41" holds a real percent
  // sign, and the last name is one Chinese character in UTF-8.
  const PackedTestStore packed(std::map<std::string, std::string>{{"/index.html", "<p>home</p>"},
                                                                  {"/bin.js",
                                                                   "a\xFF"
                                                                   "b"},
                                                                  {"/page%41", "raw"},
                                                                  {"/\xE8\xAE\xAD.html", "ok"}});
  // The lone FF byte comes back as it was stored, since the repair is for pages and this body is
  // served as a script.
  EXPECT_EQ(text_of(std::get<Resolved>(resolve(packed.store(), "/bin.js")).body),
            "a\xFF"
            "b");
  // Decoded paths that are not UTF-8 become U+FFFD and find nothing of their own.
  EXPECT_EQ(std::get<Resolved>(resolve(packed.store(), "/%FF")).key, "/index.html");
  // The three escapes decode to one character, and the stored name is then found by adding
  // ".html".
  EXPECT_EQ(std::get<Resolved>(resolve(packed.store(), "/%E8%AE%AD")).key, "/\xE8\xAE\xAD.html");
  // Decoding happens once: "%25" becomes "%", which gives "/page%41". A second pass would turn
  // that into "/pageA", which the store does not hold.
  EXPECT_EQ(std::get<Resolved>(resolve(packed.store(), "/page%2541")).key, "/page%41");
}

TEST(Resolver, ContentTypeComesFromTheRequestPathNotTheFallbackKey) {
  // "plain words" and "{}" match no signature, so the type of those two files rests on the path
  // alone. The home page starts with a doctype and is recognised by its content.
  const PackedTestStore packed(std::map<std::string, std::string>{
      {"/index.html", "<!DOCTYPE html><p>home</p>"}, {"/notes.html", "plain words"}, {"/data.json", "{}"}});
  // Every path asked for here resolves, because the store has an "/index.html" to fall back on.
  // Without it std::get would throw.
  const auto type_of = [&](std::string_view path) {
    return std::get<Resolved>(resolve(packed.store(), path)).content_type;
  };
  EXPECT_EQ(type_of("/missing.css"), "text/html");  // the home page's own signature wins
  EXPECT_EQ(type_of("/notes"), "text/html");        // no signature, no extension
  EXPECT_EQ(type_of("/data.json"), "application/json");
  // The body is again the home page, as for the missing .css, yet here the extension beats the
  // HTML signature.
  EXPECT_EQ(type_of("/missing.svg"), "image/svg+xml");  // forced by extension
}

// Configured extra headers come first, then the allowed origin, then the content type. The checks
// go by index, so adding or moving a header breaks them on purpose.
TEST(SiteResponse, FoundFileHeadersInOrder) {
  ServeSettings context = kMain;
  context.extra_headers = {{"X-Extra", "1"}};
  const auto response =
      handle_site_request(placeholder().store(), "quenlor://localhost/static/themes/o/js/js.js", context);
  EXPECT_EQ(response.status, 200);
  // An ASSERT, because the lines below index into the vector and must not run on a shorter one.
  ASSERT_EQ(response.headers.size(), 3u);
  EXPECT_EQ(response.headers[0].name, "X-Extra");
  EXPECT_EQ(response.headers[1].name, "Access-Control-Allow-Origin");
  EXPECT_EQ(response.headers[1].value, "quenlor://localhost");
  EXPECT_EQ(response.headers[2].name, "Content-Type");
  EXPECT_EQ(response.headers[2].value, "text/javascript");
}

// With no extra headers the policy is third, after the origin and the content type. A page and a
// script are both tried, since the policy is not limited to HTML.
TEST(SiteResponse, AConfiguredPolicyGoesWithEveryFileLast) {
  ServeSettings context = kMain;
  context.content_security_policy = "default-src 'self'";
  for (const char* uri : {"quenlor://localhost/", "quenlor://localhost/static/themes/o/js/js.js"}) {
    const auto response = handle_site_request(placeholder().store(), uri, context);
    ASSERT_EQ(response.headers.size(), 3u) << uri;
    EXPECT_EQ(response.headers[2].name, "Content-Security-Policy");
    EXPECT_EQ(response.headers[2].value, "default-src 'self'");
  }
}

TEST(SiteResponse, NothingAtAllAnswers500WithThePath) {
  // Without "/index.html" the fallback has nothing to return either, which is the way to reach the
  // 500 answer.
  const PackedTestStore no_home(std::map<std::string, std::string>{{"/other.html", "x"}});
  const auto response = handle_site_request(no_home.store(), "quenlor://localhost/no/such%20page?q", kMain);
  EXPECT_EQ(response.status, 500);
  ASSERT_EQ(response.headers.size(), 2u);
  // The order differs from a found file: here the content type comes before the allowed origin.
  EXPECT_EQ(response.headers[0].name, "Content-Type");
  EXPECT_EQ(response.headers[0].value, "text/plain");
  EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "quenlor://localhost");
  // The message shows the path decoded, without its leading slash and query: "/no/such%20page?q"
  // becomes "no/such page".
  EXPECT_EQ(text_of(response.body), "asset not found: no/such page");

  const SiteStore empty({}, {}, {});
  // A request for the root is reported under the name of the home page, not as an empty path.
  EXPECT_EQ(text_of(handle_site_request(empty, "quenlor://localhost/", kMain).body), "asset not found: index.html");
}

TEST(SiteResponse, ReasonPhrasesAndSendableHeaders) {
  EXPECT_EQ(reason_phrase(200), "OK");
  EXPECT_EQ(reason_phrase(500), "Internal Server Error");
  // 299 has no phrase of its own and still gets "OK".
  EXPECT_EQ(reason_phrase(299), "OK");
  // A tab is accepted within a value. A line feed is refused because it would end the header line
  // early, and bytes above ASCII are refused too.
  EXPECT_TRUE(is_sendable_header_value("text/html; charset=utf-8\t"));
  EXPECT_FALSE(is_sendable_header_value("line\nbreak"));
  EXPECT_FALSE(is_sendable_header_value("caf\xC3\xA9"));
}

// Pins the table's size and a few positions as well as its matches, so an inserted, dropped or
// moved row is noticed even if the samples below still match.
TEST(ContentType, SignatureRowsInOrder) {
  const auto table = signature_table();
  ASSERT_EQ(table.size(), 96u);
  EXPECT_EQ(table.front().file_type, "wasm");
  EXPECT_EQ(table[16].file_type, "png");
  EXPECT_EQ(table[93].file_type, "html");
  EXPECT_EQ(table.back().file_type, "sh");

  // Takes a std::string so that bodies can hold zero bytes. Those rows give an explicit length,
  // because a plain literal would end at its first zero.
  auto bytes = [](std::string s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  // Leading white space is skipped and letter case ignored for HTML. A tag name must end where the
  // signature does: "<p>" and "<p class" match, but "<pre>" and "<bx>" do not. Gzip needs its
  // third byte as well, so 1F 8B 07 gives nothing.
  const std::pair<std::string, std::string> sniffed[] = {
      {"  \n<!doctype html><p>", "text/html"},
      {"<p>para", "text/html"},
      {"<p class=x>", "text/html"},
      {"<!-- c -->", "text/html"},
      {"<pre>", ""},
      {"<bx>", ""},
      {"<b>", "text/html"},
      {std::string("\x1F\x8B\x08\x00", 4), "application/gzip"},
      {std::string("\x1F\x8B\x07", 3), ""},
      {std::string("\x89PNG\r\n", 6), "image/png"},
      {"wOFF" + std::string("\x00\x01\x00\x00", 4), "application/font-woff"},
      {"wOF2" + std::string("\x00\x01\x00\x00", 4), "application/font-woff"},
      {std::string("\x00\x01\x00\x00\x00", 5), "application/font-sfnt"},
      {std::string("OTTO\x00", 5), "application/font-sfnt"},
      {"GIF89a", "image/gif"},
      {"%PDF-1.7", "application/pdf"},
      {"PK\x03\x04rest", "application/zip"},
      {"MZ", "application/vnd.microsoft.portable-executable"},
      {"#!/bin/sh", "application/x-sh"},
      {"<?xml version", "text/xml"},
      {"var x = 1;", ""},
      {"", ""}};
  for (const auto& [body, type] : sniffed) {
    // sniff returns null when no row matches, which the comparison below treats as an empty type.
    const Signature* row = sniff(bytes(body));
    EXPECT_EQ(row ? std::string(row->content_type) : std::string(), type) << body;
  }
  // The eot test: at least 36 bytes, "LP" at 34, one of three version triples at 8.
  std::vector<std::uint8_t> eot(36, 0);
  eot[34] = 0x4C;
  eot[35] = 0x50;
  eot[8] = 0x02;
  eot[9] = 0x00;
  eot[10] = 0x01;
  EXPECT_EQ(decide_content_type(eot, "x.eot"), "application/octet-stream");
  // The version bytes are now 02 00 00, which is not an accepted triple, so the signature fails.
  // The .eot extension has no type of its own, and the answer drops to text/html.
  eot[10] = 0x00;
  EXPECT_EQ(decide_content_type(eot, "x.eot"), "text/html");
  EXPECT_EQ(decide_content_type(bytes("<svg/>"), "a/b.svg"), "image/svg+xml");
  // The .svg extension wins even over a body that begins like a PNG.
  EXPECT_EQ(decide_content_type(bytes("\x89PNG"), "a/b.svg"), "image/svg+xml");
}

// The lookup is case-sensitive, so "a.JS" is unknown. Only a dot in the last path segment counts,
// which leaves "dir.d/file" without an extension. Unknown, missing and empty extensions all give
// text/html.
TEST(ContentType, ExtensionTable) {
  const std::pair<const char*, const char*> cases[] = {{"a.css", "text/css"},
                                                       {"a.less", "text/css"},
                                                       {"a.sass", "text/css"},
                                                       {"a.styl", "text/css"},
                                                       {"a.csv", "text/csv"},
                                                       {"a.html", "text/html"},
                                                       {"a.ico", "image/vnd.microsoft.icon"},
                                                       {"a.js", "text/javascript"},
                                                       {"a.mjs", "text/javascript"},
                                                       {"a.json", "application/json"},
                                                       {"a.jsonld", "application/ld+json"},
                                                       {"a.mp4", "video/mp4"},
                                                       {"a.bin", "application/octet-stream"},
                                                       {"a.rtf", "application/rtf"},
                                                       {"a.svg", "image/svg+xml"},
                                                       {"a.txt", "text/plain"},
                                                       {"a.JS", "text/html"},
                                                       {"no-extension", "text/html"},
                                                       {"dir.d/file", "text/html"},
                                                       {"a.", "text/html"}};
  for (const auto& [path, type] : cases)
    EXPECT_EQ(content_type_for_extension(path), type) << path;
}

}  // namespace
