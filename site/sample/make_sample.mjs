// Writes the sample content tree (site/content/) from the phrase material in phrases.mjs.
// The output is deterministic: running it again gives the same files.
//   node site/sample/make_sample.mjs [output folder]
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as P from './phrases.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.resolve(process.argv[2] || path.join(here, '..', 'content'));

let seed = 20300501;
function random() {  // mulberry32: small, seeded, the same everywhere
  seed = (seed + 0x6d2b79f5) | 0;
  let t = seed;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const pick = (list) => list[Math.floor(random() * list.length)];
const between = (low, high) => low + Math.floor(random() * (high - low + 1));
function shuffled(list) {
  const copy = [...list];
  for (let i = copy.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [copy[i], copy[j]] = [copy[j], copy[i]];
  }
  return copy;
}
const two = (n) => String(n).padStart(2, '0');
const stamp = (y, m, d, h, mi, s) => `${y}-${two(m)}-${two(d)} ${two(h)}:${two(mi)}:${two(s)}`;
const fill = (text, topic) => text.replaceAll('{X}', topic);
const elementsClass = (text) => 'wp-elements-' + createHash('md5').update(text).digest('hex');

function write(relative, text) {
  const file = path.join(out, relative);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
}
const json = (value) => JSON.stringify(value, null, 2) + '\n';

const palette = ['vivid-red', 'vivid-purple', 'vivid-cyan-blue'];
const numerals = ['壹', '贰', '叁', '肆', '伍'];
const small = ['一', '二', '三', '四', '五'];

function coloured(text, colour) {
  return `<p class="has-${colour}-color has-text-color has-link-color ${elementsClass(text)}">${text}</p>`;
}

// Sentences are dealt from a shuffled deck, so that a page does not repeat one soon.
let deck = [];
function nextSentence() {
  if (deck.length === 0) deck = shuffled(P.sentences);
  return deck.pop();
}

function sentencesAbout(topic, count) {
  let text = '';
  for (let i = 0; i < count; i++) text += fill(nextSentence(), topic);
  return text;
}

function highlighted(text) {
  // Marks one clause of a paragraph in a palette colour.
  const cut = text.indexOf('，');
  if (cut < 4) return text;
  const start = Math.max(text.lastIndexOf('。', cut), text.lastIndexOf('？', cut)) + 1;
  const colour = pick(palette);
  return text.slice(0, start) +
    `<mark style="background-color:rgba(0, 0, 0, 0)" class="has-inline-color has-${colour}-color">` +
    text.slice(start, cut) + '</mark>' + text.slice(cut);
}

function dayBody(topics, options) {
  const h = options.firstLevel ? 'h1' : 'h2';
  const parts = [];
  if (!options.noOutline) {
    parts.push(`<${h}>📖纲目</${h}>`);
    const points = shuffled(P.outlinePoints).slice(0, between(2, 3));
    points.forEach((point, i) => {
      parts.push(coloured(`${numerals[i]}　${fill(point, topics[i % topics.length])}`, palette[i % palette.length]));
      for (let k = 0; k < between(2, 3); k++) {
        parts.push(`<p>${small[k]}　${fill(nextSentence(), topics[i % topics.length])}</p>`);
      }
    });
    if (options.scripture) {
      parts.push('<ul class="wp-block-list">');
      for (const t of topics) parts.push(`<li>${fill(pick(P.outlinePoints), t)}</li>`);
      parts.push('</ul>');
    }
  }
  parts.push(`<${h}>📖晨兴喂养</${h}>`);
  if (options.scripture) {
    parts.push('<details class="wp-block-details"><summary>📖 经文</summary>');
    for (const line of shuffled(P.readings).slice(0, 3)) parts.push(`<p>${line}</p>`);
    parts.push('</details>');
  }
  for (let i = 0; i < 3; i++) {
    const text = sentencesAbout(topics[i % topics.length], between(3, 5));
    parts.push(`<p>${i === 1 ? highlighted(text) : text}</p>`);
  }
  parts.push(`<${h}>📖信息选读</${h}>`);
  for (let i = 0; i < between(4, 6); i++) {
    const text = sentencesAbout(pick(topics), between(3, 6));
    if (i === 2) parts.push(coloured(text, pick(palette)));
    else parts.push(`<p>${i % 2 ? highlighted(text) : text}</p>`);
  }
  if (options.backLink) parts.push(`<p>本周内容回顾：<a href="${options.backLink.href}">${options.backLink.name}</a></p>`);
  return parts.join('\n') + '\n';
}

function page(name, updated, body) {
  return `<!--\nname: ${name}\nupdated: ${updated}\n-->\n${body}`;
}

// ---- lessons ----
const weekdays = ['周一', '周二', '周三', '周四', '周五', '周六'];
const totalDays = P.seriesList.reduce((n, s) => n + s.groups * 6, 0);
const scriptureDays = new Set(shuffled([...Array(totalDays).keys()]).slice(0, 148));
const firstLevelDays = new Set([37, 250]);
const noOutlineDay = 301;
const groupCount = P.seriesList.reduce((n, s) => n + s.groups, 0);
// Which lesson groups link their hymn to this site (18), the hymn site (25) or the notes site (23).
const hymnKinds = shuffled([...Array(18).fill('page'), ...Array(25).fill('hymns'), ...Array(23).fill('notes')]);
const hymnPages = [];
let hymnId = 9100;
for (const c of P.hymnCollections) {
  for (const number of c.numbers) {
    hymnId += between(3, 40);
    hymnPages.push({ collection: c, number, id: hymnId, line: pick(P.hymnLines) });
  }
}
const hymnQueue = shuffled(hymnPages);

// The sample replaces the content tree but keeps the folder's README.
for (const entry of ['zelk', 'shige', 'site.json']) fs.rmSync(path.join(out, entry), { recursive: true, force: true });
let nextId = 1180;
let dayIndex = 0;
let groupIndex = 0;
let titleIndex = 0;
// Each series is read from the first Monday of its month, a group a week, and never before the
// previous series has ended: every dated week belongs to one group.
let nextMonday = new Date(Date.UTC(2000, 0, 3));
const isoDate = (date) => date.toISOString().slice(0, 10);
function firstMondayFrom(year, month) {
  const date = new Date(Date.UTC(year, month - 1, 1));
  date.setUTCDate(1 + ((8 - date.getUTCDay()) % 7));
  return date;
}
const titles = shuffled(P.topics.flatMap((t) => P.titlePatterns.map((p) => fill(p, t))));
for (const [seriesIndex, s] of P.seriesList.entries()) {
  const year = Number(s.slug.slice(0, 4));
  write(`zelk/${s.slug}/series.json`, json({ name: `${s.slug.slice(0, 7)} ${s.name}` }));
  const seriesStart = firstMondayFrom(year, s.month);
  if (seriesStart > nextMonday) nextMonday = seriesStart;
  const bracketForm = seriesIndex % 3 === 1;  // "（周一）title" in some series, "周一（title）" in the others
  for (let g = 1; g <= s.groups; g++) {
    const slug = `${s.slug}-${two(g)}`;
    const title = titles[titleIndex++];
    const topics = shuffled(P.topics).slice(0, 3);
    const kind = hymnKinds[groupIndex++];
    let hymn;
    if (kind === 'page') {
      const h = hymnQueue.pop();
      hymn = { href: `/shige/${h.collection.slug}/${h.id}.html` };
    } else {
      const letter = pick(['D', 'B']);
      const number = between(1, 780);
      hymn = { href: `${kind}:/${letter.toLowerCase()}${number}`, label: `${letter}${number} ${pick(P.hymnLines)}` };
    }
    const start = isoDate(nextMonday);
    nextMonday = new Date(nextMonday.getTime() + 7 * 24 * 3600 * 1000);
    write(`zelk/${s.slug}/${slug}/group.json`, json({ title, start, hymn }));
    const day = between(1, 20);
    for (let d = 0; d < 6; d++) {
      nextId += between(1, 9);
      const name = bracketForm ? `（${weekdays[d]}）${title}` : `${weekdays[d]}（${title}）`;
      const updated = stamp(year, s.month, day + d, between(5, 7), between(0, 59), between(0, 59));
      const body = dayBody(topics, {
        scripture: scriptureDays.has(dayIndex),
        firstLevel: firstLevelDays.has(dayIndex),
        noOutline: dayIndex === noOutlineDay,
        backLink: d === 5 ? { href: `/zelk/${s.slug}/${slug}`, name: `第${two(g)}篇（${title}）` } : null,
      });
      write(`zelk/${s.slug}/${slug}/${nextId}.html`, page(name, updated, body));
      dayIndex++;
    }
  }
}
write('zelk/section.json', json({ name: '训练信息' }));
if (groupIndex !== groupCount) throw new Error('lesson group count');

// ---- hymns ----
write('shige/section.json', json({ name: '诗歌', collections: P.hymnCollections.map((c) => c.slug) }));
for (const c of P.hymnCollections) write(`shige/${c.slug}/collection.json`, json({ name: c.name, letter: c.letter }));
let imageCount = 0;
for (const [i, h] of hymnPages.entries()) {
  const code = `${h.collection.letter.toLowerCase()}${h.number}`;
  const parts = [];
  if (i === 13) {
    parts.push(`<figure class="wp-block-video"><video controls src="media:/hymns/${code}.mp4"></video></figure>`);
  } else {
    parts.push(`<figure class="wp-block-audio"><audio controls src="media:/hymns/${code}.mp3"></audio></figure>`);
  }
  const images = i < 8 ? 5 : 4;
  for (let k = 1; k <= images; k++, imageCount++) {
    parts.push(`<figure class="wp-block-image size-large"><img decoding="async" src="media:/sheets/${code}-${k}.png" alt="${h.collection.letter}${h.number} ${h.line}"></figure>`);
  }
  const verses = shuffled(P.hymnLines).slice(0, between(3, 4) * 4);
  for (let v = 0; v < verses.length / 4; v++) {
    const lines = verses.slice(v * 4, v * 4 + 4);
    parts.push(`<p><em>${v + 1}</em><br>${lines.join('，<br>')}。</p>`);
  }
  const updated = stamp(2030, between(1, 10), between(1, 28), between(8, 22), between(0, 59), between(0, 59));
  write(`shige/${h.collection.slug}/${h.id}.html`, page(`${h.collection.letter}${h.number} ${h.line}`, updated, parts.join('\n') + '\n'));
}
if (imageCount !== 80) throw new Error(`expected 80 hymn images, made ${imageCount}`);

// ---- the site ----
write('site.json', json({
  product: 'Quenlor',
  tagline: '每日读经与诗歌',
  motto: '一日一读，让话语在生活里发光；一步一步，让生命在光中长大。',
  keywords: '晨兴,读经,诗歌,训练,生命,话语,恩典',
  updated: '2030-10-26 21:40:12',
  menu_links: [
    { name: '2029-04 春季聚会（笔记）', href: 'notes:/2029-04' },
    { name: '往年训练汇编', href: 'notes:/archive' },
  ],
  home_links: [
    { name: '更早的训练信息', href: 'notes:/earlier' },
    { name: '历年诗歌索引', href: 'notes:/hymn-index' },
  ],
}));
console.log(`sample content written to ${out}: ${dayIndex} day pages, ${hymnPages.length} hymns`);
