// Bookmarks, highlights and notes as the site origin's local storage keeps them: one list of
// entries under one key, read afresh on every use so that two windows never overwrite each
// other's newer entries with an old copy. An entry names its page by the page's content id (the
// number in its file name), which stays the same from one edition of the site to the next.
import { site } from './handed.js';
import { keys } from './pure/storage_keys.js';
import { isSitePath as isSitePathOf } from './pure/site_path.js';
import {
  COLOURS, COLOUR_NAMES, QUOTE_LIMIT, NOTE_LIMIT, isEntry as isEntryOf, merge as mergeInto, withFound,
  bookmarkOf as bookmarkIn,
} from './pure/notes_entries.js';

var KEY = keys.notes;

function isSitePath(path) {
  return isSitePathOf(path, location.href);
}

function isEntry(entry) {
  return isEntryOf(entry, isSitePath);
}

// The entries, newest first; an unreadable store reads as empty, never as an error.
function all() {
  var entries = site.storage.getJson(KEY);
  return Array.isArray(entries) ? entries.filter(isEntry) : [];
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
  var entry = Object.assign({ id: newId(), created: now, updated: now }, fields);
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
    var changed = Object.assign({}, entries[i], changes, { updated: Date.now() });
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
// false), so that the panel can list the lost ones as such on every page.
function recordFound(found) {
  var entries = withFound(all(), found);
  if (entries) save(entries);
}

function bookmarkOf(page) {
  return bookmarkIn(all(), page);
}

// Merges imported entries into the store (pure/notes_entries.js); null when they could not be
// kept.
function merge(incoming) {
  var entries = all();
  var counts = mergeInto(entries, incoming, isSitePath);
  if (counts.added + counts.updated && !save(entries)) return null;
  return counts;
}

export { COLOURS, COLOUR_NAMES, QUOTE_LIMIT, NOTE_LIMIT, all, add, update, remove, merge, bookmarkOf, recordFound };
