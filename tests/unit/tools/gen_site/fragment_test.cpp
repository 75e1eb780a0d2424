/*
 * Checks the steps that turn a content page into site output. Most tests pass a fragment through
 * body_of and compare the rewritten HTML and what was gathered on the way: block kinds, plain text
 * and site links. Input that is refused must throw ContentError with the file name and a telling
 * message. The remaining tests call the helpers for headers, descriptions, timestamps, pagination
 * and text directly. The tests share only the constant bases table, so they can run in any order.
 */
#include "error.hpp"
#include "fragment.hpp"
#include "pagination.hpp"
#include "text.hpp"
#include "timestamp.hpp"

#include <gtest/gtest.h>

namespace {

using namespace quenlor::gen;

const OutsideBases bases{{"media", "https://media.example.com"}, {"notes", "https://notes.example.org"}};

PageBody body_of(std::string_view html) { return process_body(html, bases, "page.html", 5); }

TEST(PageBody, HeadingsGetPercentEncodedIdsAndTheirOwnAnchors) {
  // The repeated heading shows how ids stay distinct: the second one gets "-2" in both its id and
  // its anchor's href. ASCII text is lowercased and hyphenated, other characters are
  // percent-encoded as UTF-8 bytes in lowercase hex, and an id already given is kept.
  const auto body = body_of("<h2>📖纲目</h2><h3>Part One</h3><h2>📖纲目</h2><h4 id=\"kept\">x</h4>");
  EXPECT_EQ(
      body.html,
      "<h2 id=\"%f0%9f%93%96%e7%ba%b2%e7%9b%ae\">📖纲目"
      "<a class=\"anchorjs-link \" href=\"#%f0%9f%93%96%e7%ba%b2%e7%9b%ae\" data-anchorjs-icon=\"\"></a></h2>"
      "<h3 id=\"part-one\">Part One<a class=\"anchorjs-link \" href=\"#part-one\" data-anchorjs-icon=\"\"></a></h3>"
      "<h2 id=\"%f0%9f%93%96%e7%ba%b2%e7%9b%ae-2\">📖纲目"
      "<a class=\"anchorjs-link \" href=\"#%f0%9f%93%96%e7%ba%b2%e7%9b%ae-2\" data-anchorjs-icon=\"\"></a></h2>"
      "<h4 id=\"kept\">x<a class=\"anchorjs-link \" href=\"#kept\" data-anchorjs-icon=\"\"></a></h4>");
  // Kinds form a set, so four headings at three levels leave the single entry "heading".
  EXPECT_EQ(body.block_kinds, (std::set<std::string>{"heading"}));
}

TEST(PageBody, LinksGetTargetsOutsideLinksNofollowAndShortAddressesExpand) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Added attributes follow the written ones, and a target or rel already present is left as it
  // is. The notes: address is expanded through bases first and then counts as an outside link, so
  // it gains nofollow. Output is normalised too: single-quoted values become double-quoted with
  // inner quotes escaped, and a bare controls becomes controls="".
  const Case cases[] = {
      {R"(<a href="/zelk/a">x</a>)", R"(<a href="/zelk/a" target="_self">x</a>)"},
      {R"(<a href="notes:/2029">x</a>)",
       R"(<a href="https://notes.example.org/2029" target="_self" rel="nofollow">x</a>)"},
      {R"(<a target="_blank" href="https://x.example.net/">x</a>)",
       R"(<a target="_blank" href="https://x.example.net/" rel="nofollow">x</a>)"},
      {R"(<a href="/zelk/a?x=1&amp;y=2#h" rel="me">x</a>)",
       R"(<a href="/zelk/a?x=1&amp;y=2#h" rel="me" target="_self">x</a>)"},
      {R"(<img src="media:/s/d1.png" alt='a "b"'>)",
       R"(<img src="https://media.example.com/s/d1.png" alt="a &quot;b&quot;">)"},
      {R"(<audio controls src="media:/h.mp3"></audio>)",
       R"(<audio controls="" src="https://media.example.com/h.mp3"></audio>)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(body_of(c.in).html, c.out) << c.in;
  // Site links are gathered in document order from both href and src, with the fragment part kept.
  EXPECT_EQ(body_of(R"(<p><a href="/zelk/a#x">x</a></p><img src="/static/i.png">)").site_links,
            (std::vector<std::string>{"/zelk/a#x", "/static/i.png"}));
}

TEST(PageBody, KnowsItsBlockKindsAndText) {
  // A figure is classed by what it holds, so the two figures here count as audio and image.
  const auto body = body_of(
      "<p>一&amp;二</p>\n<ul><li>三</li></ul><details><summary>四</summary><p>五<br>六</p></details>"
      "<figure><audio controls></audio></figure><figure><img src=\"media:/a.png\"></figure><video></video>");
  EXPECT_EQ(body.block_kinds, (std::set<std::string>{"paragraph", "list", "details", "audio", "image", "video"}));
  // Entities are decoded, and each paragraph, list item, summary and br ends a line. The blank
  // line after the first paragraph comes from that line end plus the newline written between the
  // blocks, while the media elements add nothing.
  EXPECT_EQ(body.text, "一&二\n\n三\n四\n五\n六\n");
}

TEST(PageBody, MalformedFragmentsAreRejected) {
  struct Case {
    const char* html;
    const char* reason;
  };
  const Case cases[] = {
      {"<p><em>x</p></em>", "line 5: malformed fragment: <em> is not closed or nested as written"},
      {"<p>x</p>\n<div><strong>y</div>", "line 6: malformed fragment: <strong> is not closed"},
      {"<p>x</p>\n</div>", "malformed fragment: the HTML parser reports a fault"},
      {"<p>1 < 2</p>", "malformed fragment"},
      {"<p class=\"x>y</p>", "malformed fragment"},
      {"<!-- note", "malformed fragment"},
      {"<br></br>", "malformed fragment"},
      {"<p class=a class=b>x</p>", "malformed fragment"},
  };
  // A fragment that is accepted reaches ADD_FAILURE, so the loop goes on and reports every wrongly
  // accepted case. An exception of another type is not caught here and fails the test.
  for (const auto& c : cases) {
    try {
      body_of(c.html);
      ADD_FAILURE() << "accepted: " << c.html;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "page.html");
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.html << ": " << e.what();
    }
  }
}

// Markup that would script the page, or lead it to an address that does, stops the build with
// the line and the construct; the browser's own reading of the markup decides what it is.
TEST(PageBody, RefusesWhatCouldScriptThePage) {
  struct Case {
    const char* html;
    const char* reason;
  };
  const Case cases[] = {
      {"<p>x</p><script>alert(1)</script>", "line 5: <script> is not allowed in content"},
      {"<p>x</p>\n\n<SCRIPT src=/x.js></SCRIPT>", "line 7: <script> is not allowed"},
      // Comments that the browser ends before the "-->" the old scanner looked for.
      {"<!--><script>alert(1)</script>-->", "<script> is not allowed"},
      {"<!---><script>alert(1)</script>-->", "<script> is not allowed"},
      {"<!-- a --!><script>alert(1)</script>-->", "<script> is not allowed"},
      {"<p>x</p>\n<img src=\"media:/a.png\" onerror=\"alert(1)\">", "line 6: the attribute onerror of <img>"},
      {"<p ONCLICK=alert(1)>x</p>", "the attribute onclick of <p> is not allowed"},
      {"<a href=\"javascript:alert(1)\">x</a>",
       "line 5: href of <a>: \"javascript:alert(1)\" is a javascript: address"},
      {"<a href=\" JavaScript:alert(1)\">x</a>", "is a javascript: address"},
      {"<a href=\"java&#x09;script:alert(1)\">x</a>", "is a javascript: address"},
      {"<a href=\"&#106;avascript:alert(1)\">x</a>", "is a javascript: address"},
      {"<a href=\"data:text/html,&lt;script&gt;alert(1)&lt;/script&gt;\">x</a>", "is a data: address"},
      {"<a href=\"vbscript:x\">x</a>", "is a vbscript: address"},
      {"<img src=\"blob:quenlor://localhost/1\">", "src of <img>: \"blob:quenlor://localhost/1\" is a blob: address"},
      {"<audio controls src=\"quenlor-ipc://localhost/open_url\"></audio>", "is a quenlor-ipc: address"},
      {"<a href=\"unknown:/x\">x</a>", "is a unknown: address"},
      {"<video controls poster=\"javascript:x\"></video>",
       "poster of <video>: \"javascript:x\" is a javascript: address"},
      {"<iframe srcdoc=\"&lt;script&gt;alert(1)&lt;/script&gt;\"></iframe>", "<iframe> is not allowed"},
      {"<p srcdoc=\"x\">x</p>", "the attribute srcdoc of <p>"},
      {"<meta http-equiv=\"refresh\" content=\"0;url=javascript:alert(1)\">", "<meta> is not allowed"},
      {"<base href=\"https://evil.example/\">", "<base> is not allowed"},
      {"<form action=\"https://evil.example/\"><button>x</button></form>", "<form> is not allowed"},
      {"<object data=\"x.swf\"></object>", "<object> is not allowed"},
      {"<embed src=\"x.swf\">", "<embed> is not allowed"},
      {"<style>p{}</style>", "<style> is not allowed"},
      {"<link rel=\"stylesheet\" href=\"/x.css\">", "<link> is not allowed"},
      {"<template><script>alert(1)</script></template>", "<template> is not allowed"},
      {"<svg><script>alert(1)</script></svg>", "<svg> (SVG or MathML)"},
      {"<math><mi xlink:href=\"javascript:alert(1)\">x</mi></math>", "<math> (SVG or MathML)"},
      {"<a href=\"/x\" target=\"_top\">x</a>", "target=\"_top\""},
      {"<p style=\"background:url(https://t.example/x.png)\">x</p>", "no addresses"},
      {"<p style=\"background:u\\rl(x)\">x</p>", "no addresses, escapes"},
      {"<p style=\"width:expression(alert(1))\">x</p>", "expression("},
  };
  for (const auto& c : cases) {
    try {
      // The result is kept so that a failure can show the HTML that came out.
      const auto body = body_of(c.html);
      ADD_FAILURE() << "accepted: " << c.html << " as " << body.html;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "page.html");
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.html << ": " << e.what();
    }
  }
}

// What today's content writes passes, and comes out as written.
TEST(PageBody, KeepsTheConstructsContentUses) {
  // Input and expected output are the same string, so each entry must already be in final form:
  // links carry their target, outside links their nofollow, and controls its empty value. An entry
  // without these would come out changed and fail. The mailto: and #part links show that neither
  // counts as an outside link.
  const char* kept[] = {
      "<p class=\"has-vivid-red-color has-text-color has-link-color wp-elements-0b4d\">壹　x</p>",
      "<p><mark style=\"background-color:rgba(0, 0, 0, 0)\" class=\"has-inline-color has-vivid-cyan-blue-color\">x"
      "</mark></p>",
      "<details class=\"wp-block-details\"><summary>📖 经文</summary><p>x</p></details>",
      "<ul class=\"wp-block-list\"><li>x</li></ul>",
      "<figure class=\"wp-block-image size-large\"><img decoding=\"async\" src=\"https://media.example.com/a.png\" "
      "alt=\"D1 x\"></figure>",
      "<figure class=\"wp-block-audio\"><audio controls=\"\" src=\"https://media.example.com/h.mp3\"></audio></figure>",
      "<video controls=\"\" src=\"https://media.example.com/h.mp4\"></video>",
      "<p><em>1</em>歌<br>x</p>",
      "<p><a href=\"/shige/dabenshige/900.html\" target=\"_self\">x</a></p>",
      "<p><a href=\"https://x.example.net/\" target=\"_blank\" rel=\"nofollow\">x</a></p>",
      "<p><a href=\"mailto:a@example.com\" target=\"_self\">x</a> <a href=\"#part\" target=\"_self\">y</a></p>",
      "<p><img loading=\"lazy\" width=\"300\" height=\"200\" src=\"/static/i.png\" alt=\"\"></p>",
      "<p>a&amp;b &lt;c&gt; d&nbsp;e \"f\"</p>",
  };
  for (const char* html : kept)
    EXPECT_EQ(body_of(html).html, html);
}

// A heading's given id and other values are escaped where the page repeats them.
TEST(PageBody, EscapesGivenIdsAndValues) {
  // Decoded, the id is one value holding a quote and angle brackets; the onerror inside it is
  // text, not an attribute, so the fragment is accepted. The value must be escaped again in both
  // the id and the anchor's href, or its quote would end the attribute early.
  const auto body = body_of(R"(<h2 id="x&quot;><img src=x onerror=alert(1)>">t</h2><p title='a"<b>'>x</p>)");
  EXPECT_EQ(body.html,
            "<h2 id=\"x&quot;&gt;&lt;img src=x onerror=alert(1)&gt;\">t<a class=\"anchorjs-link \" "
            "href=\"#x&quot;&gt;&lt;img src=x onerror=alert(1)&gt;\" data-anchorjs-icon=\"\"></a></h2>"
            "<p title=\"a&quot;&lt;b&gt;\">x</p>");
  // Called directly, heading_anchor has to do this escaping itself.
  EXPECT_EQ(heading_anchor("\"><script>"),
            "<a class=\"anchorjs-link \" href=\"#&quot;&gt;&lt;script&gt;\" "
            "data-anchorjs-icon=\"\"></a>");
  // A comment is no part of the page.
  EXPECT_EQ(body_of("<p>a<!-- note -->b</p>").html, "<p>ab</p>");
}

TEST(PageSourceHeader, ReadsFieldsAndRejectsMissingOrBrokenHeaders) {
  // The body starts right after "-->", so it keeps the newline that follows. That point is still
  // on the fourth line of the source, which is why body_line is 4 although the paragraph stands on
  // the fifth.
  const auto source = split_page_source("<!--\nname: 周一（题）\nupdated: 2031-03-02 08:15:00\n-->\n<p>x</p>", "f");
  EXPECT_EQ(source.fields.at("name"), "周一（题）");
  EXPECT_EQ(source.fields.at("updated"), "2031-03-02 08:15:00");
  EXPECT_EQ(source.body, "\n<p>x</p>");
  EXPECT_EQ(source.body_line, 4);
  // In order: no header, a header that is never closed, a field without a colon, and a field given
  // twice.
  for (const char* bad : {"<p>no header</p>", "<!--\nname: x\n", "<!--\nname x\n-->", "<!--\na: 1\na: 2\n-->"}) {
    EXPECT_THROW(split_page_source(bad, "f"), ContentError) << bad;
  }
}

TEST(Description, IsTheWholeShortTextOrCutAfterASentenceEndBetween120And140) {
  // Lines are trimmed and blank ones dropped, but the break between the remaining lines stays.
  EXPECT_EQ(description_of("  标题 \n\n 一句话。\n"), "标题\n一句话。");
  std::string sentence = "这是一句由二十个字组成的完整句子读来通顺。";  // 21 code points with the stop
  std::string text;
  for (int i = 0; i < 10; ++i)
    text += sentence;
  // The text has 210 code points. Six sentences make 126, within the range, while five make 105
  // and seven 147, so the cut can only fall after the sixth.
  const std::string cut = description_of(text);
  EXPECT_EQ(code_point_count(cut), 126u);
  EXPECT_TRUE(cut.ends_with("。"));
  // With no sentence end to cut at, the text is cut at the upper limit. The letters are ASCII, so
  // size() in bytes equals the number of code points.
  const std::string no_stop(300, 'a');
  EXPECT_EQ(description_of(no_stop).size(), 140u);
}

TEST(Timestamps, ParseAndFormatBothForms) {
  const auto t = parse_timestamp("2031-03-02 08:05:09");
  // Stops the test here on a failed parse, since the next lines dereference t.
  ASSERT_TRUE(t);
  EXPECT_EQ(format_list_timestamp(*t), "2031-03-02 08:05:09");
  EXPECT_EQ(format_article_timestamp(*t), "2031年03月02日 08:05:09");
  // Besides wrong digits and separators, this covers values that look right but do not exist, such
  // as 30 February and hour 24.
  for (const char* bad : {"2031-3-02 08:05:09", "2031-02-30 08:00:00", "2031-13-01 00:00:00", "2031-01-01 24:00:00",
                          "2031-01-01T00:00:00", "", "2031-01-01 00:00:0x"}) {
    EXPECT_FALSE(parse_timestamp(bad)) << bad;
  }
  EXPECT_TRUE(parse_timestamp("2032-02-29 00:00:00"));
}

TEST(Pagination, ShowsEndsNeighboursAndGapsWithPreviousAndNext) {
  // Renders the items as one line: "<" and ">" mark the previous and next links, brackets the
  // current page. The href maker returns the bare page number, so each link shows which page it
  // was made for.
  auto shown = [](int current, int total) {
    std::string out;
    for (const auto& item : paginate(current, total, [](int k) { return std::to_string(k); })) {
      switch (item.kind) {
        case PaginationItem::Kind::prev:
          out += "<" + item.href + " ";
          break;
        case PaginationItem::Kind::current:
          out += "[" + std::to_string(item.number) + "] ";
          break;
        case PaginationItem::Kind::number:
          out += item.href + " ";
          break;
        case PaginationItem::Kind::dots:
          out += "… ";
          break;
        case PaginationItem::Kind::next:
          out += ">" + item.href;
          break;
      }
    }
    return out;
  };
  EXPECT_EQ(shown(1, 20), "[1] 2 3 … 20 >2");
  // Two neighbours are shown on each side of the current page, plus the first and last pages: 3 to
  // 7 around 5, with dots for page 2 and for 8 to 19.
  EXPECT_EQ(shown(5, 20), "<4 1 … 3 4 [5] 6 7 … 20 >6");
  // The last page has no next item, so the string ends in the space after the current number.
  EXPECT_EQ(shown(20, 20), "<19 1 … 18 19 [20] ");
  EXPECT_EQ(shown(2, 3), "<1 1 [2] 3 >3");
  // A single page yields no items at all, not even the current one.
  EXPECT_EQ(shown(1, 1), "");
}

TEST(Text, PercentEncodingInBothCasesAndHeadingIds) {
  // Passing true selects uppercase hex digits, unlike the lowercase ones in heading ids.
  EXPECT_EQ(percent_encode("第01篇（a b）", true), "%E7%AC%AC01%E7%AF%87%EF%BC%88a%20b%EF%BC%89");
  EXPECT_EQ(percent_encode("Quenlor", true), "Quenlor");
  // The comma and space together give one hyphen, and the outer spaces and final "!" leave none at
  // the ends.
  EXPECT_EQ(heading_id(" Hello, World! "), "hello-world");
  // Decimal 26032 and hexadecimal 65B0 are the same code point. An unknown entity name and a lone
  // "&" pass through unchanged.
  EXPECT_EQ(decode_entities("&lt;a&gt; &#26032; &#x65B0; &bogus; &"), "<a> 新 新 &bogus; &");
}

}  // namespace
