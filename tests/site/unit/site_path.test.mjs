// Stored and imported page paths, read the way the page's address resolver reads them: only
// paths that stay on the site origin pass, in both of its forms.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { isSitePath } from '../../../site/theme/js/site/pure/site_path.js';

const ORIGINS = ['quenlor://localhost/zelk/a/b/1.html', 'http://quenlor.localhost/zelk/a/b/1.html'];

const CASES = [
  ['/', true],
  ['/zelk/2029-05gzygx/2029-05gzygx-01/1187.html', true],
  ['/shige/x/12.html?q=1#note-a', true],
  ['/%E5%9C%A3/1.html', true],
  ['//host/x.html', false],
  ['/\\host/x.html', false],
  ['/\t/host/x.html', false],
  ['/\n/host', false],
  ['/\r\n/host', false],
  ['/ /host', false],
  ['/\u0000x', false],
  ['\\\\host/x', false],
  ['https://host/x.html', false],
  ['javascript:alert(1)', false],
  ['zelk/1.html', false],
  ['', false],
  [null, false],
  [42, false],
  [{ toString: () => '/x' }, false],
];

test('a page path passes only when it stays on the site origin, in both forms of it', () => {
  for (const origin of ORIGINS) {
    for (const [path, expected] of CASES) {
      assert.equal(isSitePath(path, origin), expected, `${JSON.stringify(path)} on ${origin}`);
    }
  }
});

test('without a page address to read it against, nothing passes', () => {
  assert.equal(isSitePath('/zelk/1.html', 'null'), false);
  assert.equal(isSitePath('/zelk/1.html', undefined), false);
});
