// gen_site: renders the reading site's pages from a content tree through the page templates.
#include "calendar.hpp"
#include "content.hpp"
#include "error.hpp"
#include "output.hpp"
#include "renderer.hpp"
#include "site_pages.hpp"

#include <iostream>
#include <string>

namespace {

using namespace quenlor::gen;

// Returns the exit code for a wrong command line, so that callers can print and leave in one
// statement; faults met while generating give 1 instead.
int usage(const std::string& problem) {
  std::cerr << "gen_site: " << problem << "\n"
            << "usage: gen_site --content DIR --templates DIR --out DIR --manifest FILE [--link NAME=URL]...\n"
            << "  --link NAME=URL  where the content's short outside addresses NAME:/… lead\n"
            << "                   (maker, notes, hymns, media)\n";
  return 2;
}

// Every site address a page links to must be one of the generated pages (theme and search
// files aside, which the build adds later).
void check_links(const SiteContent& site, const std::vector<OutputPage>& pages) {
  const auto addresses = site_addresses(pages);
  auto check = [&](std::string href, const std::string& file) {
    // The query and fragment don't choose the page: "/a/?x#y" is looked up as "/a/". Without
    // either mark the whole address is kept. The parameter is taken by value because it is cut
    // here.
    href = href.substr(0, href.find_first_of("?#"));
    if (href.empty() || href.starts_with("/static/") || href.starts_with("/pagefind/")) return;
    if (!addresses.contains(href)) throw ContentError(file, "links to " + href + ", which is no page of the site");
  };
  for (const auto& page : pages) {
    if (page.article) {
      for (const auto& href : page.article->body.site_links)
        check(href, page.article->file);
    }
  }
  for (const auto& series : site.series) {
    for (const auto& group : series.groups) {
      // Only site addresses can be looked up among the pages; a hymn that leads elsewhere is
      // passed over.
      if (group.hymn.href.starts_with("/")) check(group.hymn.href, group.slug + "/group.json");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string content, templates, out, manifest;
  OutsideBases bases;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The comma operator drops the 2 from usage, so asking for help exits with 0. This test comes
    // before the one for a missing value, as help takes none.
    if (arg == "--help" || arg == "-h") return usage("renders the reading site"), 0;
    if (i + 1 >= argc) return usage(arg + " needs a value");
    const std::string value = argv[++i];
    if (arg == "--content") {
      content = value;
    } else if (arg == "--templates") {
      templates = value;
    } else if (arg == "--out") {
      out = value;
    } else if (arg == "--manifest") {
      manifest = value;
    } else if (arg == "--link") {
      const auto equals = value.find('=');
      if (equals == std::string::npos || equals == 0) return usage("--link takes NAME=URL");
      std::string url = value.substr(equals + 1);
      // expand_address keeps the slash after the short name, so a base ending in one would give
      // two in a row. A name given again replaces the earlier base.
      while (!url.empty() && url.back() == '/')
        url.pop_back();
      bases[value.substr(0, equals)] = url;
    } else {
      return usage("unknown argument: " + arg);
    }
  }
  if (content.empty() || templates.empty() || out.empty() || manifest.empty()) {
    return usage("--content, --templates, --out and --manifest are required");
  }
  try {
    const SiteContent site = load_content(content, bases);
    const std::vector<OutputPage> pages = plan_pages(site);
    // Links are checked before the output is opened, so a dead link stops the run with no page
    // written.
    check_links(site, pages);
    const Renderer renderer(templates, site, bases);
    SiteOutput output(out, manifest);
    // Counts what write reports for each file. calendar.json is counted as well, so the number
    // written can be one more than the number of pages.
    std::size_t written = 0;
    for (const auto& page : pages)
      written += output.write(page.path, renderer.render(page));
    written += output.write("calendar.json", render_calendar(site));
    // Called once all files have gone through write. An exception on the way skips it, so a failed
    // run never reaches this step.
    const std::size_t removed = output.finish();
    std::cout << "gen_site: " << pages.size() << " pages (" << written << " written, " << removed
              << " removed), menu of " << Menu(site).entry_count() << " entries\n";
    return 0;
  } catch (const ContentError& e) {
    std::cerr << "gen_site: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "gen_site: " << e.what() << "\n";
    return 1;
  }
}
