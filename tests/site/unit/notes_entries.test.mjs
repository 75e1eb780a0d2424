// Bookmarks, highlights and notes as entries: what is kept, and merging an imported file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bookmarkOf, isEntry, merge, withFound } from '../../../site/theme/js/site/pure/notes_entries.js';
import { isSitePath } from '../../../site/theme/js/site/pure/site_path.js';

const isPage = (path) => isSitePath(path, 'http://quenlor.localhost/');
const bookmark = (fields = {}) => ({ id: 'b1', kind: 'bookmark', page: '1187', path: '/zelk/a/b/1187.html', title: '周一',
  created: 1, updated: 1, ...fields });
const highlight = (fields = {}) => ({ ...bookmark({ id: 'h1', kind: 'highlight' }), quote: '主的话', prefix: '甲', suffix: '乙',
  note: '', colour: 'yellow', ...fields });

test('an entry is kept only whole, and only for a page of the site', () => {
  const cases = [
    ['a bookmark', bookmark(), true],
    ['a highlight', highlight(), true],
    ['a highlight with a note', highlight({ note: '记住' }), true],
    ['no id', bookmark({ id: '' }), false],
    ['a page id that is no number', bookmark({ page: '11a' }), false],
    ['a path to another host', bookmark({ path: '//evil.example/x' }), false],
    ['a path with a backslash', bookmark({ path: '/\\evil.example/x' }), false],
    ['a path with a tab', bookmark({ path: '/\t/evil.example/x' }), false],
    ['an address, not a path', bookmark({ path: 'https://evil.example/' }), false],
    ['no dates', bookmark({ created: undefined }), false],
    ['an unknown kind', bookmark({ kind: 'note' }), false],
    ['an empty quote', highlight({ quote: '' }), false],
    ['a quote past the limit', highlight({ quote: 'x'.repeat(20001) }), false],
    ['an unknown colour', highlight({ colour: 'red' }), false],
    ['a note past the limit', highlight({ note: 'x'.repeat(5001) }), false],
    ['no object', null, false],
    ['a string', 'bookmark', false],
  ];
  for (const [name, entry, expected] of cases) assert.equal(isEntry(entry, isPage), expected, name);
});

test('merging keeps the newer of the same entry, by id or by what it is, and counts what it did', () => {
  const kept = [bookmark(), highlight({ updated: 5, note: 'old' })];
  const incoming = [
    highlight({ id: 'other', updated: 9, note: 'new' }),  // the same highlight under another id, newer
    bookmark({ updated: 0 }),  // older than the kept one
    bookmark({ id: 'b2', page: '1191', path: '/zelk/a/b/1191.html' }),  // new
    bookmark({ id: 'b3', page: '1192', path: '//evil.example/' }),  // refused
  ];
  const counts = merge(kept, incoming, isPage);
  assert.deepEqual(counts, { added: 1, updated: 1, skipped: 1, invalid: 1 });
  assert.deepEqual(kept.map((entry) => [entry.id, entry.note]), [['b1', undefined], ['h1', 'new'], ['b2', undefined]]);
  // The same file again changes nothing.
  assert.deepEqual(merge(kept, incoming, isPage), { added: 0, updated: 0, skipped: 3, invalid: 1 });
});

test('found or lost highlights are marked without a new date; nothing found anew changes nothing', () => {
  const entries = [highlight(), highlight({ id: 'h2', lost: true }), bookmark()];
  const marked = withFound(entries, { h1: false, h2: true });
  assert.deepEqual(marked.map((entry) => [entry.id, entry.lost, entry.updated]), [['h1', true, 1], ['h2', undefined, 1], ['b1', undefined, 1]]);
  assert.equal(withFound(marked, { h1: false, h2: true }), null);
  assert.equal(bookmarkOf(entries, '1187').id, 'b1');
  assert.equal(bookmarkOf(entries, '9999'), null);
});
