// Finding a highlight again by its quote and context, in the page's text of a later edition.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { anchorAt, find } from '../../../site/theme/js/site/pure/anchor_text.js';

const sentence = '主的话是光，照亮我们的路。';
const twice = '甲乙丙丁。' + sentence + '戊己庚辛。' + sentence + '壬癸子丑。';
const once = '甲乙丙丁。戊己庚辛。' + sentence + '壬癸子丑。';
const where = (place) => place && [place.how, place.start, place.end];

test('an anchor keeps the quote and up to 32 characters of context on either side', () => {
  const text = 'x'.repeat(40) + sentence + 'y'.repeat(40);
  const anchor = anchorAt(text, 40, 40 + sentence.length);
  assert.deepEqual(anchor, { quote: sentence, prefix: 'x'.repeat(32), suffix: 'y'.repeat(32) });
  assert.deepEqual(anchorAt(sentence, 0, 3), { quote: '主的话', prefix: '', suffix: sentence.slice(3) });
});

test('finding a quote: exact, by its context, near, or not at all', () => {
  const cases = [
    ['the same sentence twice: the context tells which', twice, anchorAt(twice, 23, 36), ['exact', 23, 36]],
    ['the second copy edited in place: found there by its context', '甲乙丙丁。' + sentence + '戊己庚辛。主的话是光，照亮你们的路途。壬癸子丑。',
      anchorAt(twice, 23, 36), ['context', 23, 37]],
    ['its context edited too: the unchanged copy is all there is', '甲乙丙丁。' + sentence + '全新的一段话。壬癸子丑。',
      anchorAt(twice, 23, 36), ['exact', 5, 18]],
    ['two words changed between the same context', '甲乙丙丁。戊己庚辛。主的话是光，照亮你们的路途。壬癸子丑。',
      anchorAt(once, 10, 23), ['context', 10, 24]],
    ['one character gone, and the context all new', '前面全都换了。主的话是光，照亮我们路。后面也都换了。',
      anchorAt(once, 10, 23), ['near', 7, 19]],
    ['nothing like it', '完全不同的一页，没有那句话。', anchorAt(once, 10, 23), null],
    ['no anchor', once, null, null],
    ['an empty quote', once, { quote: '', prefix: 'a', suffix: 'b' }, null],
  ];
  for (const [name, text, anchor, expected] of cases) assert.deepEqual(where(find(text, anchor)), expected, name);
});
