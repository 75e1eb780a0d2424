/*
 * Walks all page numbers once and keeps the ends and the neighbours of the current page, turning
 * each run of skipped numbers into a single dots item.
 */
#include "pagination.hpp"

#include <cstdlib>

namespace quenlor::gen {

std::vector<PaginationItem> paginate(int current, int total, const std::function<std::string(int)>& href_of) {
  constexpr int end_size = 1;
  constexpr int mid_size = 2;
  std::vector<PaginationItem> items;
  if (total < 2) return items;
  if (current > 1) items.push_back({PaginationItem::Kind::prev, 0, href_of(current - 1)});
  // True while inside a run of skipped numbers. Page 6 of 12 gives prev, 1, dots, 4 to 8, dots,
  // 12, next.
  bool gap = false;
  for (int n = 1; n <= total; ++n) {
    if (n == current) {
      items.push_back({PaginationItem::Kind::current, n, {}});
      gap = false;
    } else if (n <= end_size || n > total - end_size || std::abs(n - current) <= mid_size) {
      items.push_back({PaginationItem::Kind::number, n, href_of(n)});
      gap = false;
    } else if (!gap) {
      items.push_back({PaginationItem::Kind::dots, 0, {}});
      gap = true;
    }
  }
  if (current < total) items.push_back({PaginationItem::Kind::next, 0, href_of(current + 1)});
  return items;
}

}  // namespace quenlor::gen
