#pragma once

#include "content.hpp"

#include <string>

namespace quenlor::gen {

// The site's calendar as the home page and the toolbar read it: for every day, Monday to
// Saturday, of each dated lesson group, the day page read on it. Throws ContentError when two
// groups claim the same week.
std::string render_calendar(const SiteContent& site);

}  // namespace quenlor::gen
