// Bookmarks, highlights and notes as the site origin's local storage keeps them: one list of
// entries under one key, read afresh on every use so that two windows never overwrite each
// other's newer entries with an old copy. An entry names its page by the page's content id (the
// number in its file name), which stays the same from one edition of the site to the next.
(function (site) {
  'use strict';
  var $ = window.jQuery;
  var KEY = site.storage.keys.notes;
  var COLOURS = ['yellow', 'green', 'pink'];
  var COLOUR_NAMES = { yellow: '黄色', green: '绿色', pink: '粉色' };
  var QUOTE_LIMIT = 20000;  // characters of one highlight
  var NOTE_LIMIT = 500;  // characters of a note the reader writes

  // The entries, newest first; an unreadable store reads as empty, never as an error.
  function all() {
    var entries = site.storage.getJson(KEY);
    return Array.isArray(entries) ? entries.filter(isEntry) : [];
  }

  function isText(value, limit) {
    return typeof value === 'string' && value.length <= limit;
  }

  // What an entry must hold to be kept: checked on every read and import, so that a damaged
  // store or a foreign file can put nothing half-made into the page.
  function isEntry(entry) {
    if (!entry || typeof entry !== 'object') return false;
    if (!isText(entry.id, 100) || !entry.id || !/^\d+$/.test(String(entry.page))) return false;
    if (!isText(entry.path, 1000) || entry.path.charAt(0) !== '/' || !isText(entry.title, 1000)) return false;
    if (typeof entry.created !== 'number' || typeof entry.updated !== 'number') return false;
    if (entry.kind === 'bookmark') return true;
    return entry.kind === 'highlight' && isText(entry.quote, QUOTE_LIMIT) && entry.quote.length > 0 &&
      isText(entry.prefix, 200) && isText(entry.suffix, 200) && isText(entry.note, 5000) &&
      COLOURS.indexOf(entry.colour) !== -1;
  }

  // Writes the whole list; false (and the reader told) when the storage refuses it.
  function save(entries) {
    entries.sort(function (a, b) { return b.created - a.created; });
    try {
      window.localStorage.setItem(KEY, JSON.stringify(entries));
      return true;
    } catch (e) {
      window.alert(site.scriptMode.shown('无法保存书签与笔记：浏览器存储已满或不可用。'));
      return false;
    }
  }

  function newId() {
    return Date.now().toString(36) + '-' + Math.random().toString(36).slice(2, 10);
  }

  // Adds an entry made of `fields` and returns it, or null when it could not be kept.
  function add(fields) {
    var now = Date.now();
    var entry = $.extend({ id: newId(), created: now, updated: now }, fields);
    if (entry.kind === 'highlight') entry.note = entry.note || '';
    if (!isEntry(entry)) return null;
    var entries = all();
    entries.push(entry);
    return save(entries) ? entry : null;
  }

  // Changes the given fields of entry `id`; the updated entry, or null.
  function update(id, changes) {
    var entries = all();
    for (var i = 0; i < entries.length; i++) {
      if (entries[i].id !== id) continue;
      var changed = $.extend({}, entries[i], changes, { updated: Date.now() });
      if (!isEntry(changed)) return null;
      entries[i] = changed;
      return save(entries) ? changed : null;
    }
    return null;
  }

  function remove(id) {
    return save(all().filter(function (entry) { return entry.id !== id; }));
  }

  // Records which of a page's highlights were found in the page as it is now (id → true or
  // false), so that the panel can list the lost ones as such on every page. It changes no
  // entry's date: being found is no edit.
  function recordFound(found) {
    var changed = false;
    var entries = all().map(function (entry) {
      if (!(entry.id in found) || !entry.lost === found[entry.id]) return entry;
      changed = true;
      var copy = $.extend({}, entry);
      if (found[entry.id]) delete copy.lost;
      else copy.lost = true;
      return copy;
    });
    if (changed) save(entries);
  }

  function bookmarkOf(page) {
    return all().filter(function (entry) { return entry.kind === 'bookmark' && entry.page === page; })[0] || null;
  }

  // What makes two entries the same whatever their ids: a page has one bookmark, and a
  // highlight is its quote at its place.
  function sameness(entry) {
    if (entry.kind === 'bookmark') return 'b|' + entry.page;
    return 'h|' + entry.page + '|' + entry.prefix + '|' + entry.quote + '|' + entry.suffix;
  }

  // Merges imported entries into the store: an entry already there (by id or by sameness) is
  // kept in its newer version, the rest are added. Returns { added, updated, skipped, invalid }.
  function merge(incoming) {
    var entries = all();
    var byKey = {};
    entries.forEach(function (entry, index) {
      byKey['i|' + entry.id] = index;
      byKey[sameness(entry)] = index;
    });
    var counts = { added: 0, updated: 0, skipped: 0, invalid: 0 };
    incoming.forEach(function (entry) {
      if (!isEntry(entry)) {
        counts.invalid++;
        return;
      }
      var index = byKey['i|' + entry.id];
      if (index === undefined) index = byKey[sameness(entry)];
      if (index === undefined) {
        byKey['i|' + entry.id] = byKey[sameness(entry)] = entries.length;
        entries.push(entry);
        counts.added++;
      } else if (entry.updated > entries[index].updated) {
        entries[index] = $.extend({}, entry, { id: entries[index].id });
        counts.updated++;
      } else {
        counts.skipped++;
      }
    });
    if (counts.added + counts.updated && !save(entries)) return null;
    return counts;
  }

  site.notesStore = {
    COLOURS: COLOURS, COLOUR_NAMES: COLOUR_NAMES, QUOTE_LIMIT: QUOTE_LIMIT, NOTE_LIMIT: NOTE_LIMIT, all: all, add: add, update: update, remove: remove, merge: merge,
    bookmarkOf: bookmarkOf, recordFound: recordFound,
  };
})(window.quenlorSite);
