// Bookmarks, highlights and notes leaving and entering the reader as files: a JSON file that
// import reads back, and beside it a page for people (each quote, note, page title and date).
// In the reader's window the shell writes them where the reader chooses in a save dialog; in a
// plain browser they are downloads. Import reads a file the reader picks.
import { site } from './handed.js';
import * as notesStore from './notes_store.js';

var $ = window.jQuery;
var FORMAT = 'quenlor-notes';
var FILE_NAME = '书签与笔记';

function shown(text) {
  return site.scriptMode.shown(text);
}

function two(n) {
  return (n < 10 ? '0' : '') + n;
}

// A date as the reader reads it, in local time.
function dateText(time) {
  var d = new Date(time);
  return d.getFullYear() + '-' + two(d.getMonth() + 1) + '-' + two(d.getDate()) + ' ' + two(d.getHours()) + ':' +
    two(d.getMinutes());
}

// The entries grouped by page, the page with the newest entry first, newest first within.
function byPage(entries) {
  var groups = [];
  var index = {};
  entries.slice().sort(function (a, b) { return b.created - a.created; }).forEach(function (entry) {
    if (!(entry.page in index)) {
      index[entry.page] = groups.length;
      groups.push({ page: entry.page, path: entry.path, title: entry.title, entries: [] });
    }
    groups[index[entry.page]].entries.push(entry);
  });
  return groups;
}

function escaped(text) {
  return String(text).replace(/[&<>"]/g, function (c) {
    return { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' }[c];
  });
}

function jsonText(entries) {
  return JSON.stringify({ format: FORMAT, version: 1, exported: new Date().toISOString(), entries: entries }, null, 2);
}

function kindName(entry) {
  if (entry.kind === 'bookmark') return '书签';
  return entry.note ? '笔记' : '标注';
}

function htmlText(entries) {
  var lines = [
    '<!DOCTYPE html>', '<html lang="' + site.scriptMode.language() + '">', '<head>', '<meta charset="utf-8">',
    '<title>' + escaped(shown(FILE_NAME)) + '</title>',
    '<style>body{max-width:46em;margin:2em auto;padding:0 1em;font:16px/1.7 sans-serif;color:#222}' +
      'blockquote{margin:.4em 0;padding:.2em .8em;border-left:4px solid #e0b400;background:#fdf8e1}' +
      '.date{color:#777;font-size:.85em}li{margin:.8em 0}</style>',
    '</head>', '<body>', '<h1>' + escaped(shown(FILE_NAME)) + '</h1>',
    '<p class="date">' + escaped(shown('导出于 ') + dateText(Date.now())) + '</p>',
  ];
  byPage(entries).forEach(function (group) {
    lines.push('<h2>' + escaped(shown(group.title)) + '</h2>', '<ul>');
    group.entries.forEach(function (entry) {
      var parts = ['<li><span class="date">' + escaped(shown(kindName(entry)) + ' · ' + dateText(entry.created)) + '</span>'];
      if (entry.quote) parts.push('<blockquote>' + escaped(shown(entry.quote)) + '</blockquote>');
      if (entry.note) parts.push('<p>' + escaped(shown(entry.note)) + '</p>');
      lines.push(parts.join('') + '</li>');
    });
    lines.push('</ul>');
  });
  lines.push('</body>', '</html>', '');
  return lines.join('\n');
}

function download(name, type, text) {
  var address = URL.createObjectURL(new Blob([text], { type: type }));
  var link = $('<a></a>').attr({ href: address, download: name }).appendTo(document.body);
  link[0].click();
  link.remove();
  setTimeout(function () { URL.revokeObjectURL(address); }, 60000);
}

// Resolves to the text telling what was written, or null when the reader cancelled; rejects
// with the reason when nothing could be written.
function exportAll() {
  var entries = notesStore.all();
  var json = jsonText(entries);
  var html = htmlText(entries);
  var bridge = window.__QUENLOR__;
  if (bridge && typeof bridge.invoke === 'function') {
    return Promise.resolve(bridge.invoke('notes:export', { name: FILE_NAME + '.json', json: json, html: html }))
      .then(function (answer) {
        if (!answer || !answer.json) return null;
        return shown('已导出到 ') + answer.json + shown(' 和 ') + answer.html;
      });
  }
  download(FILE_NAME + '.json', 'application/json', json);
  download(FILE_NAME + '.html', 'text/html', html);
  return Promise.resolve(shown('已导出 ' + entries.length + ' 条（下载的文件）。'));
}

// The entries of an exported file's text; throws with the reader's reason for a file that is
// not one.
function entriesOf(text) {
  var data;
  try {
    data = JSON.parse(text);
  } catch (e) {
    data = null;
  }
  if (!data || data.format !== FORMAT || !Array.isArray(data.entries)) throw new Error('这不是书签与笔记的导出文件。');
  return data.entries;
}

// Reads the file and merges it into the store; resolves to the text telling the outcome.
function importFile(file) {
  return new Promise(function (resolve, reject) {
    var reader = new FileReader();
    reader.onload = function () { resolve(String(reader.result)); };
    reader.onerror = function () { reject(new Error('无法读取该文件。')); };
    reader.readAsText(file);
  }).then(function (text) {
    var counts = notesStore.merge(entriesOf(text));
    if (!counts) throw new Error('无法保存。');
    var told = '已导入 ' + counts.added + ' 条，更新 ' + counts.updated + ' 条，' + counts.skipped + ' 条已有。';
    if (counts.invalid) told += '另有 ' + counts.invalid + ' 条无法读取，未导入。';
    return shown(told);
  });
}

export { byPage, dateText, kindName, exportAll, importFile };
