// Every key the site keeps in local storage, and the reading of what is kept under them. The
// reading settings' ":fontState" and the sidebar's ":sidebar" are the book runtime's own, kept
// under its own prefix.
export const keys = {
  sidebarScroll: 'sidebarScrollPos',
  pageScroll: (path) => 'scrollPos-' + path,
  scriptMode: 'gitbook-opencc-mode',
  lastSearch: 'searchLastQuery',
  notes: 'quenlorNotes',
  lastRead: 'readingLastPage',
  readPages: 'readingReadPages',
  readAloudSpeed: 'readAloudSpeed',
  sidebar: ':sidebar',
};

// The JSON kept in `text`; null when nothing is kept or what is kept is damaged.
export function parsed(text) {
  try {
    return JSON.parse(text);
  } catch (e) {
    return null;
  }
}

// A scroll offset as kept (decimal pixels); 0 for anything else.
export function offset(text) {
  return parseInt(text, 10) || 0;
}

// The last page read as kept ({ path, name }), or null; `isPage(path)` says whether a path is
// one of the site's pages.
export function lastReadOf(value, isPage) {
  return value && isPage(value.path) && typeof value.name === 'string' && value.name ? value : null;
}

// The day pages read, as kept: the paths in the list, nothing else.
export function readPagesOf(value) {
  return Array.isArray(value) ? value.filter((path) => typeof path === 'string') : [];
}
