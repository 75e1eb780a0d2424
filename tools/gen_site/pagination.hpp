#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quenlor::gen {

// One item of a list page's pagination block.
struct PaginationItem {
  enum class Kind { prev, current, number, dots, next } kind;
  int number = 0;    // for current and number
  std::string href;  // for prev, number and next
};

// The pagination of page `current` of `total`: the first and last page, the two pages either
// side of the current one, "…" for each gap, then the previous and next links. `href_of(k)`
// gives the address of page k. Empty when there is only one page.
std::vector<PaginationItem> paginate(int current, int total, const std::function<std::string(int)>& href_of);

}  // namespace quenlor::gen
