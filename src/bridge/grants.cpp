/*
 * Decides which shell operations a page may call, from a list of grants in which whatever is not
 * listed is refused. The constant arrays name the built-in operations by module, and
 * for_site_pages flattens such groups into one grant per operation, bound to a window label. At
 * call time allows looks for a single grant that fits the operation, the window, the webview and
 * the origin together, using matches_pattern for labels and is_site_page for the origin.
 */
#include "bridge/grants.hpp"

#include <algorithm>
#include <array>

namespace quenlor::bridge {

namespace {

// The size in each of these array types must equal the number of names. Too small a size does not
// compile, but too large a one does: the spare entries become empty strings, and for_site_pages
// would turn them into grants for an operation with an empty name.
constexpr std::array<std::string_view, 7> kApp = {"app:name",           "app:version",       "app:identifier",
                                                  "app:package_type",   "app:shell_version", "app:add_listener",
                                                  "app:remove_listener"};

constexpr std::array<std::string_view, 4> kEvents = {"event:listen", "event:unlisten", "event:emit", "event:emit_to"};

constexpr std::array<std::string_view, 5> kImages = {"image:from_bytes", "image:from_path", "image:from_pixels",
                                                     "image:pixels", "image:size"};

constexpr std::array<std::string_view, 22> kMenus = {"menu:create",
                                                     "menu:create_default",
                                                     "menu:append",
                                                     "menu:prepend",
                                                     "menu:insert",
                                                     "menu:remove",
                                                     "menu:remove_at",
                                                     "menu:items",
                                                     "menu:get",
                                                     "menu:popup",
                                                     "menu:set_as_app_menu",
                                                     "menu:set_as_window_menu",
                                                     "menu:set_as_windows_menu",
                                                     "menu:set_as_help_menu",
                                                     "menu:text",
                                                     "menu:set_text",
                                                     "menu:is_enabled",
                                                     "menu:set_enabled",
                                                     "menu:is_checked",
                                                     "menu:set_checked",
                                                     "menu:set_accelerator",
                                                     "menu:set_icon"};

constexpr std::array<std::string_view, 8> kPaths = {
    "path:resolve_directory", "path:resolve", "path:normalize", "path:join",
    "path:dirname",           "path:extname", "path:basename",  "path:is_absolute"};

constexpr std::array<std::string_view, 1> kResources = {"resources:close"};

constexpr std::array<std::string_view, 11> kTray = {"tray:create",
                                                    "tray:get_by_id",
                                                    "tray:remove_by_id",
                                                    "tray:set_icon",
                                                    "tray:set_menu",
                                                    "tray:set_tooltip",
                                                    "tray:set_title",
                                                    "tray:set_visible",
                                                    "tray:set_temp_dir_path",
                                                    "tray:set_icon_as_template",
                                                    "tray:set_show_menu_on_left_click"};

constexpr std::array<std::string_view, 4> kWebviews = {"webview:list", "webview:position", "webview:size",
                                                       "webview:toggle_devtools"};

// Leaving a name out is what withholds it: "window:close", for example, is not in this list, so
// the built-in groups yield no grant for it and a page's call is refused unless another group adds
// it.
constexpr std::array<std::string_view, 27> kWindows = {"window:title",
                                                       "window:theme",
                                                       "window:inner_size",
                                                       "window:outer_size",
                                                       "window:inner_position",
                                                       "window:outer_position",
                                                       "window:scale_factor",
                                                       "window:current_monitor",
                                                       "window:primary_monitor",
                                                       "window:available_monitors",
                                                       "window:monitor_from_point",
                                                       "window:cursor_position",
                                                       "window:is_maximized",
                                                       "window:is_minimized",
                                                       "window:is_fullscreen",
                                                       "window:is_focused",
                                                       "window:is_visible",
                                                       "window:is_enabled",
                                                       "window:is_decorated",
                                                       "window:is_resizable",
                                                       "window:is_closable",
                                                       "window:is_maximizable",
                                                       "window:is_minimizable",
                                                       "window:is_always_on_top",
                                                       "window:list",
                                                       "window:toggle_maximize",
                                                       "window:set_theme"};

// A new array has no effect until it is entered here. The nine groups hold 89 operations in all,
// so for_site_pages makes 89 grants from them.
constexpr std::array<GrantGroup, 9> kBuiltinGroups = {{
    {"app", kApp},
    {"event", kEvents},
    {"image", kImages},
    {"menu", kMenus},
    {"path", kPaths},
    {"resources", kResources},
    {"tray", kTray},
    {"webview", kWebviews},
    {"window", kWindows},
}};

}  // namespace

// The span views an array that lives as long as the program, so callers may keep it. Its elements
// are const: a caller who wants more groups copies them into a container of its own.
std::span<const GrantGroup> builtin_groups() { return kBuiltinGroups; }

// Only the operations of a group are read, not its module name, so each must already carry its
// full "module:operation" spelling. Names are not checked for duplicates; a repeated one adds a
// redundant grant and changes no answer.
GrantTable GrantTable::for_site_pages(std::string_view window_label, std::span<const GrantGroup> groups) {
  std::vector<Grant> grants;
  for (const auto& group : groups) {
    for (const auto operation : group.operations) {
      // The label is stored as a pattern: "main" matches that window alone, while a "*" in it
      // would widen the grant to other windows. The empty webview list means any webview in the
      // window, and the strings are copied, so the groups need not outlive the table.
      grants.push_back(Grant{std::string(operation), {std::string(window_label)}, {}, OriginKind::local});
    }
  }
  return GrantTable(std::move(grants));
}

// Matches the whole text, not a part of it. "*" stands for any run of characters, including none,
// and every other character stands for itself, case included. An empty pattern matches only empty
// text.
bool matches_pattern(std::string_view pattern, std::string_view text) {
  // Iterative glob with backtracking to the last "*": linear enough for labels.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    // Tested before the literal comparison, so a "*" in the pattern stays a wildcard even where
    // the text has a "*" too. It starts by covering nothing; `resume` marks where its run begins.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last "*" takes one more character and matching restarts just after it.
      // With "a*bc" and "abbc", the first try fails at t = 2, where "c" meets "b"; p returns to 2
      // and t to 2, and "bc" then matches to the end.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  // The text is used up, so what remains of the pattern may only be stars: "main*" matches "main",
  // but "main-*" does not.
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

// Both origins must equal the site's: a page of the site whose request comes from another origin
// fails, and so does the reverse.
bool is_site_page(const Caller& caller) {
  return caller.page_origin == kSiteOrigin && caller.request_origin == kSiteOrigin;
}

// One grant must satisfy every condition by itself; parts of different grants do not combine. An
// empty table allows nothing.
bool GrantTable::allows(std::string_view operation, const Caller& caller) const {
  const auto any_match = [](const std::vector<std::string>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& pattern) { return matches_pattern(pattern, label); });
  };
  return std::any_of(grants_.begin(), grants_.end(), [&](const Grant& grant) {
    if (grant.operation != operation) return false;
    if (!any_match(grant.window_patterns, caller.window_label)) return false;
    // Empty lists differ in meaning: no webview patterns sets no limit, whereas no window patterns
    // matches no window, so such a grant never applies.
    if (!grant.webview_patterns.empty() && !any_match(grant.webview_patterns, caller.webview_label)) return false;
    // A grant of any origin kind other than local is never honoured, whoever the caller is.
    return grant.origin == OriginKind::local && is_site_page(caller);
  });
}

}  // namespace quenlor::bridge
