/*
 * Checks the generator's text handling without touching the disk. Most cases send a fragment
 * through process_body and compare the finished HTML, the block kinds, the plain text or the
 * reported error. The remaining tests call the page header reader, descriptions, time stamps,
 * pagination and encoding helpers directly.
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
  // The id is the heading text as lower-case percent-encoded UTF-8; the book sign alone gives
  // %f0%9f%93%96. A repeated heading gets "-2" so that ids stay unique on the page, and an id
  // already present is kept and used for the anchor.
  const auto body = body_of("<h2>📖纲目</h2><h3>Part One</h3><h2>📖纲目</h2><h4 id=\"kept\">x</h4>");
  EXPECT_EQ(
      body.html,
      "<h2 id=\"%f0%9f%93%96%e7%ba%b2%e7%9b%ae\">📖纲目"
      "<a class=\"anchorjs-link \" href=\"#%f0%9f%93%96%e7%ba%b2%e7%9b%ae\" data-anchorjs-icon=\"\"></a></h2>"
      "<h3 id=\"part-one\">Part One<a class=\"anchorjs-link \" href=\"#part-one\" data-anchorjs-icon=\"\"></a></h3>"
      "<h2 id=\"%f0%9f%93%96%e7%ba%b2%e7%9b%ae-2\">📖纲目"
      "<a class=\"anchorjs-link \" href=\"#%f0%9f%93%96%e7%ba%b2%e7%9b%ae-2\" data-anchorjs-icon=\"\"></a></h2>"
      "<h4 id=\"kept\">x<a class=\"anchorjs-link \" href=\"#kept\" data-anchorjs-icon=\"\"></a></h4>");
  // The headings of levels 2, 3 and 4 all count as one kind.
  EXPECT_EQ(body.block_kinds, (std::set<std::string>{"heading"}));
}

TEST(PageBody, LinksGetTargetsOutsideLinksNofollowAndShortAddressesExpand) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Outside links get rel="nofollow", including those that began as a short address. An existing
  // target is kept, and an unknown prefix such as "unknown:" is left as it stands. Attributes come
  // out in double quotes, with inner quotes escaped and missing values written as empty ones.
  const Case cases[] = {
      {R"(<a href="/zelk/a">x</a>)", R"(<a href="/zelk/a" target="_self">x</a>)"},
      {R"(<a href="notes:/2029">x</a>)",
       R"(<a href="https://notes.example.org/2029" target="_self" rel="nofollow">x</a>)"},
      {R"(<a target="_blank" href="https://x.example.net/">x</a>)",
       R"(<a target="_blank" href="https://x.example.net/" rel="nofollow">x</a>)"},
      {R"(<a href="unknown:/x" rel="me">x</a>)", R"(<a href="unknown:/x" rel="me" target="_self">x</a>)"},
      {R"(<img src="media:/s/d1.png" alt='a "b"'>)",
       R"(<img src="https://media.example.com/s/d1.png" alt="a &quot;b&quot;">)"},
      {R"(<audio controls src="media:/h.mp3"></audio>)",
       R"(<audio controls="" src="https://media.example.com/h.mp3"></audio>)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(body_of(c.in).html, c.out) << c.in;
  // Both href and src values are collected, in page order and with the "#x" part still attached.
  EXPECT_EQ(body_of(R"(<p><a href="/zelk/a#x">x</a></p><img src="/static/i.png">)").site_links,
            (std::vector<std::string>{"/zelk/a#x", "/static/i.png"}));
}

TEST(PageBody, KnowsItsBlockKindsAndText) {
  // A figure is classed by what it holds, so the two figures here count as audio and image.
  const auto body = body_of(
      "<p>一&amp;二</p>\n<ul><li>三</li></ul><details><summary>四</summary><p>五<br>六</p></details>"
      "<figure><audio controls></audio></figure><figure><img src=\"media:/a.png\"></figure><video></video>");
  EXPECT_EQ(body.block_kinds, (std::set<std::string>{"paragraph", "list", "details", "audio", "image", "video"}));
  // The blank line after the first paragraph comes from two line breaks: one for the end of the
  // block and one that stands between the tags in the source. Entities are decoded and <br>
  // becomes a line break.
  EXPECT_EQ(body.text, "一&二\n\n三\n四\n五\n六\n");
}

TEST(PageBody, MalformedFragmentsAreRejectedWithTheirLine) {
  struct Case {
    const char* html;
    const char* reason;
  };
  const Case cases[] = {
      {"<p>open", "<p> opened on line 5 is never closed"},
      {"<p><em>x</p></em>", "</p> found where <em> opened on line 5 should close"},
      {"<p>x</p>\n</div>", "line 6: malformed fragment: </div> closes nothing"},
      {"<p>1 < 2</p>", "a \"<\" that starts no tag"},
      {"<p class=\"x>y</p>", "unterminated attribute value"},
      {"<!-- note", "comment is never closed"},
      {"<p>x</p><script>alert(1)</script>", "<script> is not allowed in content"},
      {"<br></br>", "closes a void element"},
      {"<p class=a class=b>x</p>", "attribute class given twice"},
  };
  for (const auto& c : cases) {
    try {
      body_of(c.html);
      // Reached only if no error was thrown, which would mean that a broken fragment was accepted.
      ADD_FAILURE() << "accepted: " << c.html;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "page.html");
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(PageSourceHeader, ReadsFieldsAndRejectsMissingOrBrokenHeaders) {
  const auto source = split_page_source("<!--\nname: 周一（题）\nupdated: 2031-03-02 08:15:00\n-->\n<p>x</p>", "f");
  EXPECT_EQ(source.fields.at("name"), "周一（题）");
  EXPECT_EQ(source.fields.at("updated"), "2031-03-02 08:15:00");
  EXPECT_EQ(source.body, "\n<p>x</p>");
  EXPECT_EQ(source.body_line, 4);
  // In turn: no header at all, a header that is never closed, a field without a colon, and the
  // same field twice.
  for (const char* bad : {"<p>no header</p>", "<!--\nname: x\n", "<!--\nname x\n-->", "<!--\na: 1\na: 2\n-->"}) {
    EXPECT_THROW(split_page_source(bad, "f"), ContentError) << bad;
  }
}

TEST(Description, IsTheWholeShortTextOrCutAfterASentenceEndBetween120And140) {
  EXPECT_EQ(description_of("  标题 \n\n 一句话。\n"), "标题\n一句话。");
  std::string sentence = "这是一句由二十个字组成的完整句子读来通顺。";  // 21 code points with the stop
  std::string text;
  for (int i = 0; i < 10; ++i)
    text += sentence;
  // Sentence ends fall at multiples of 21 code points. Six sentences make 126, which lies between
  // 120 and 140, while seven would make 147.
  const std::string cut = description_of(text);
  EXPECT_EQ(code_point_count(cut), 126u);
  EXPECT_TRUE(cut.ends_with("。"));
  // Without any sentence end the text is cut at exactly 140 code points, which for plain ASCII is
  // also 140 bytes.
  const std::string no_stop(300, 'a');
  EXPECT_EQ(description_of(no_stop).size(), 140u);
}

TEST(Timestamps, ParseAndFormatBothForms) {
  const auto t = parse_timestamp("2031-03-02 08:05:09");
  ASSERT_TRUE(t);
  EXPECT_EQ(format_list_timestamp(*t), "2031-03-02 08:05:09");
  EXPECT_EQ(format_article_timestamp(*t), "2031年03月02日 08:05:09");
  for (const char* bad : {"2031-3-02 08:05:09", "2031-02-30 08:00:00", "2031-13-01 00:00:00", "2031-01-01 24:00:00",
                          "2031-01-01T00:00:00", "", "2031-01-01 00:00:0x"}) {
    EXPECT_FALSE(parse_timestamp(bad)) << bad;
  }
  // 2032 is a leap year, so this date is valid, unlike February 30 in the list above.
  EXPECT_TRUE(parse_timestamp("2032-02-29 00:00:00"));
}

TEST(Pagination, ShowsEndsNeighboursAndGapsWithPreviousAndNext) {
  // Writes the items as short text: "<" and ">" for previous and next, brackets for the current
  // page, and plain numbers for links. The callback returns the page number as the address, so the
  // text also shows where each link leads.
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
  // Shown are the first and last page and up to two neighbours on each side. The dots stand even
  // for a single hidden page, here page 2 between 1 and 3.
  EXPECT_EQ(shown(5, 20), "<4 1 … 3 4 [5] 6 7 … 20 >6");
  EXPECT_EQ(shown(20, 20), "<19 1 … 18 19 [20] ");
  // The neighbours reach both ends, so there is no gap and there are no dots.
  EXPECT_EQ(shown(2, 3), "<1 1 [2] 3 >3");
  // A single page yields no items at all, not even the current one.
  EXPECT_EQ(shown(1, 1), "");
}

TEST(Text, PercentEncodingInBothCasesAndHeadingIds) {
  EXPECT_EQ(percent_encode("第01篇（a b）", true), "%E7%AC%AC01%E7%AF%87%EF%BC%88a%20b%EF%BC%89");
  EXPECT_EQ(percent_encode("Quenlor", true), "Quenlor");
  // Outer spaces and punctuation vanish, letters become lower case and the inner space turns into
  // a hyphen.
  EXPECT_EQ(heading_id(" Hello, World! "), "hello-world");
  // 26032 and 0x65B0 are the same code point. An unknown entity and a lone "&" pass through
  // unchanged.
  EXPECT_EQ(decode_entities("&lt;a&gt; &#26032; &#x65B0; &bogus; &"), "<a> 新 新 &bogus; &");
}

}  // namespace
