// Bookmarks, highlights and notes as entries: what an entry must hold to be kept, and merging
// imported entries into the kept ones. `isPage(path)` says whether a path is one of the site's
// pages (pure/site_path.js against the page's address).
export const COLOURS = ['yellow', 'green', 'pink'];
export const COLOUR_NAMES = { yellow: '黄色', green: '绿色', pink: '粉色' };
export const QUOTE_LIMIT = 20000;  // characters of one highlight
export const NOTE_LIMIT = 500;  // characters of a note the reader writes

function isText(value, limit) {
  return typeof value === 'string' && value.length <= limit;
}

// Checked on every read and import, so that a damaged store or a foreign file can put nothing
// half-made into the page, nor an address that leads off the site.
export function isEntry(entry, isPage) {
  if (!entry || typeof entry !== 'object') return false;
  if (!isText(entry.id, 100) || !entry.id || !/^\d+$/.test(String(entry.page))) return false;
  if (!isText(entry.path, 1000) || !isPage(entry.path) || !isText(entry.title, 1000)) return false;
  if (typeof entry.created !== 'number' || typeof entry.updated !== 'number') return false;
  if (entry.kind === 'bookmark') return true;
  return entry.kind === 'highlight' && isText(entry.quote, QUOTE_LIMIT) && entry.quote.length > 0 &&
    isText(entry.prefix, 200) && isText(entry.suffix, 200) && isText(entry.note, 5000) &&
    COLOURS.indexOf(entry.colour) !== -1;
}

// What makes two entries the same whatever their ids: a page has one bookmark, and a highlight
// is its quote at its place.
function sameness(entry) {
  if (entry.kind === 'bookmark') return 'b|' + entry.page;
  return 'h|' + entry.page + '|' + entry.prefix + '|' + entry.quote + '|' + entry.suffix;
}

// Merges `incoming` into `entries` (changed in place): an entry already there (by id or by
// sameness) is kept in its newer version, the rest are added. Returns { added, updated,
// skipped, invalid }.
export function merge(entries, incoming, isPage) {
  const byKey = {};
  entries.forEach((entry, index) => {
    byKey['i|' + entry.id] = index;
    byKey[sameness(entry)] = index;
  });
  const counts = { added: 0, updated: 0, skipped: 0, invalid: 0 };
  incoming.forEach((entry) => {
    if (!isEntry(entry, isPage)) {
      counts.invalid++;
      return;
    }
    let index = byKey['i|' + entry.id];
    if (index === undefined) index = byKey[sameness(entry)];
    if (index === undefined) {
      byKey['i|' + entry.id] = byKey[sameness(entry)] = entries.length;
      entries.push(entry);
      counts.added++;
    } else if (entry.updated > entries[index].updated) {
      entries[index] = { ...entry, id: entries[index].id };
      counts.updated++;
    } else {
      counts.skipped++;
    }
  });
  return counts;
}

// The entries with each highlight of `found` (id → whether the page has it now) marked lost or
// not; null when nothing changes. Being found is no edit: no entry's date changes.
export function withFound(entries, found) {
  let changed = false;
  const marked = entries.map((entry) => {
    if (!(entry.id in found) || !entry.lost === found[entry.id]) return entry;
    changed = true;
    const copy = { ...entry };
    if (found[entry.id]) delete copy.lost;
    else copy.lost = true;
    return copy;
  });
  return changed ? marked : null;
}

export function bookmarkOf(entries, page) {
  return entries.find((entry) => entry.kind === 'bookmark' && entry.page === page) || null;
}
