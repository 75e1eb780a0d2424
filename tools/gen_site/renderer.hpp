#pragma once

#include "content.hpp"
#include "menu.hpp"
#include "site_pages.hpp"

#include <map>
#include <string>

namespace quenlor::gen {

// Renders pages through the templates of a template folder: page.mustache (the whole page),
// home.mustache (the home page's directory) and styles/<name>.css (the inline style blocks).
class Renderer {
 public:
  // Throws ContentError when a template is missing or does not parse.
  Renderer(const std::string& template_folder, const SiteContent& site, const OutsideBases& bases);
  std::string render(const OutputPage& page) const;

 private:
  std::string home_body() const;
  std::string load(const std::string& name) const;

  std::string folder_;
  const SiteContent& site_;
  const OutsideBases& bases_;
  Menu menu_;
  std::string page_template_;
  std::string home_template_;
  std::map<std::string, std::string> styles_;  // inline style block id → rules
  std::string home_html_;
};

}  // namespace quenlor::gen
