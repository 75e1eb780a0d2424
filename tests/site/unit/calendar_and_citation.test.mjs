// Today's lesson from the calendar, the citation of a copied passage, and what storage keeps.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { daysOf, entryFor, readingDay } from '../../../site/theme/js/site/pure/calendar.js';
import { citationLine, withCitation } from '../../../site/theme/js/site/pure/citation_text.js';
import { keys, lastReadOf, offset, parsed, readPagesOf } from '../../../site/theme/js/site/pure/storage_keys.js';
import { isSitePath } from '../../../site/theme/js/site/pure/site_path.js';

const isPage = (path) => isSitePath(path, 'quenlor://localhost/');
const days = {
  '2029-09-03': { href: '/zelk/s/l/1187.html', lesson: '第01篇', day: '周一' },
  '2029-09-08': { href: '/zelk/s/l/1200.html', lesson: '第01篇', day: '周六' },
  '2029-09-10': { href: '//evil.example/', lesson: '第02篇', day: '周一' },
};

test('the day to read: the local date, on Sunday the coming Monday', () => {
  const cases = [
    [new Date(2029, 8, 3, 5), { date: '2029-09-03', tomorrow: false }],
    [new Date(2029, 8, 8, 23, 59), { date: '2029-09-08', tomorrow: false }],
    [new Date(2029, 8, 9, 0, 1), { date: '2029-09-10', tomorrow: true }],
    [new Date(2029, 11, 30, 12), { date: '2029-12-31', tomorrow: true }],  // a Sunday at the year's end
  ];
  for (const [now, expected] of cases) assert.deepEqual(readingDay(now), expected, String(now));
});

test('the calendar names the page to read, if it is one of the site\'s', () => {
  assert.deepEqual(entryFor(days, new Date(2029, 8, 3, 5), isPage), { href: '/zelk/s/l/1187.html', text: '第01篇 周一', tomorrow: false });
  assert.equal(entryFor(days, new Date(2029, 8, 4), isPage), null, 'a date outside the calendar');
  assert.equal(entryFor(days, new Date(2029, 8, 9), isPage), null, 'a Sunday whose Monday leads off the site');
  assert.equal(entryFor({ constructor: { href: '/x' } }, new Date(2029, 8, 4), isPage), null);
  for (const data of [null, {}, { days: [] }, { days: 'x' }]) assert.deepEqual(daysOf(data), {}, JSON.stringify(data));
  assert.equal(daysOf({ days }), days);
});

test('a copied passage takes its citation; a short one or one without a name stays plain', () => {
  const trail = { series: '2029-05 光照与更新', lesson: '第01篇', day: '周一 📖' };
  assert.equal(citationLine(trail, 'ignored'), '——《2029-05 光照与更新》第01篇 周一');
  assert.equal(citationLine(null, ' 📖诗歌 12 '), '——诗歌 12');
  assert.equal(citationLine(null, '📖'), '');
  const cite = '——诗歌 12';
  assert.equal(withCitation('一二三四五六七八九十\n\n', cite), '一二三四五六七八九十\n——诗歌 12');
  assert.equal(withCitation('一二三四五六七八九', cite), null, 'nine characters');
  assert.equal(withCitation('一二三四五六七八九十', ''), null);
});

test('what local storage keeps is read safely', () => {
  assert.equal(keys.pageScroll('/zelk/1.html'), 'scrollPos-/zelk/1.html');
  for (const [text, expected] of [['120', 120], ['0', 0], ['', 0], [null, 0], ['x', 0], ['12.7', 12]]) assert.equal(offset(text), expected);
  assert.equal(parsed('{bad'), null);
  assert.equal(parsed(null), null);
  assert.deepEqual(readPagesOf(['/a', 3, null, '/b']), ['/a', '/b']);
  assert.deepEqual(readPagesOf({ 0: '/a' }), []);
  assert.deepEqual(lastReadOf({ path: '/zelk/1.html', name: '周一' }, isPage), { path: '/zelk/1.html', name: '周一' });
  for (const value of [null, { path: '//evil/', name: 'x' }, { path: '/a', name: '' }, { path: '/a', name: 3 }]) {
    assert.equal(lastReadOf(value, isPage), null, JSON.stringify(value));
  }
});
