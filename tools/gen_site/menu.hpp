#pragma once

#include "content.hpp"

#include <cstdint>
#include <string>

namespace quenlor::gen {

// Where a page stands in the menu: its series, lesson group and day entry (empty/0 if none).
struct MenuPosition {
  std::string series;
  std::string group;
  std::uint64_t day = 0;
};

// The sidebar menu `ul.summary`: series newest first, each with its lesson groups and their
// days, then the outside entries. The same on every page but for the current markers.
class Menu {
 public:
  explicit Menu(const SiteContent& site);
  std::string render(const MenuPosition& position) const;
  std::size_t entry_count() const;

 private:
  const SiteContent& site_;
  std::uint64_t first_item_id_;  // menu entries are numbered from here, in document order
};

}  // namespace quenlor::gen
