// The reader's marks on the page shown (in the notes chunk): the highlights of this page found
// again and drawn once the page is painted, the small bar that a selection brings up (three
// colours, a note, copy), and the bookmark. Only day and hymn pages take marks; features/notes.js
// hands over the page and its text as delivered (`site.delivered`).
import * as store from './notes_store.js';
import * as anchors from './notes_anchor.js';
import { site } from './handed.js';

var $ = window.jQuery;
var NOTE_LIMIT = store.NOTE_LIMIT;

var page = null;  // { id, path, title } of a day or hymn page, taken before any conversion
var simplified = '';  // the section's text as the site wrote it, before script conversion
var bar = null;
var changeListeners = [];  // called when the reader changed an entry here

function root() {
  return document.querySelector('.page-inner .markdown-section');
}

// The section's text in simplified characters, the script anchors are kept in. A page shown
// in traditional script keeps its text's length (the converter maps character for
// character), so the text captured before conversion still gives every place; should the
// lengths ever differ, the converted text is converted back instead.
function modelText() {
  var current = root().textContent;
  if (current.length === simplified.length) return simplified;
  var back = site.scriptMode.stored() === 'tw' ? site.scriptMode.converter('cn') : null;
  return back ? back(current) : current;
}

function makeMark(entry, first) {
  var mark = document.createElement('mark');
  mark.className = 'notes-mark notes-' + entry.colour;
  mark.setAttribute('data-note', entry.id);
  if (entry.note) mark.title = site.scriptMode.shown(entry.note);
  if (first) mark.id = 'note-' + entry.id;
  return mark;
}

function draw(entry, start, end) {
  var count = 0;
  return anchors.wrap(root(), start, end, function () { return makeMark(entry, count++ === 0); }).length > 0;
}

function marksOf(id) {
  return $(root()).find('mark.notes-mark').filter(function () { return this.getAttribute('data-note') === id; });
}

// Finds every highlight of the page in its text and draws it; remembers which were lost.
function drawAll() {
  var text = modelText();
  var found = {};
  store.all().forEach(function (entry) {
    if (entry.kind !== 'highlight' || entry.page !== page.id) return;
    var place = anchors.find(text, entry);
    found[entry.id] = Boolean(place && draw(entry, place.start, place.end));
  });
  store.recordFound(found);
}

// Once the page is painted, from the page and its text as they were delivered (taken before
// any conversion). An address naming a highlight's own place (the panel opened the page there)
// is brought into view once that place is drawn.
function applyMarks() {
  var delivered = site.delivered();
  if (!delivered || !root()) return;
  page = delivered.page;
  simplified = delivered.simplified;
  drawAll();
  bindSelection();
  var target = site.fragmentTarget();
  if (target && $(target).is('mark.notes-mark')) target.scrollIntoView();
}

// Draws the page's highlights again after the store changed under them (an import, an edit).
function redraw() {
  if (!page) return;
  $(root()).find('mark.notes-mark').each(function () { anchors.unwrap(this); });
  drawAll();
}

function forget(id) {
  marksOf(id).each(function () { anchors.unwrap(this); });
}

function recolour(entry) {
  marksOf(entry.id).each(function () {
    this.className = 'notes-mark notes-' + entry.colour;
    this.title = entry.note ? site.scriptMode.shown(entry.note) : '';
  });
}

// The selection inside the section as a place in its text, blanks at either end left out; null
// for no selection, an empty one or one reaching outside the section.
function selectedPlace() {
  var selection = window.getSelection();
  if (!selection || selection.isCollapsed || !selection.rangeCount) return null;
  var range = selection.getRangeAt(0);
  var section = root();
  if (!section.contains(range.startContainer) || !section.contains(range.endContainer)) return null;
  var text = modelText();
  var start = anchors.textOffset(section, range.startContainer, range.startOffset);
  var end = anchors.textOffset(section, range.endContainer, range.endOffset);
  while (start < end && /\s/.test(text.charAt(start))) start++;
  while (end > start && /\s/.test(text.charAt(end - 1))) end--;
  return end > start ? { start: start, end: end, text: text } : null;
}

function addHighlight(place, colour, note) {
  if (place.end - place.start > store.QUOTE_LIMIT) {
    window.alert(text('选中的文字太长，一次最多标注 ' + store.QUOTE_LIMIT + ' 字。'));
    return;
  }
  var fields = anchors.anchorAt(place.text, place.start, place.end);
  var entry = store.add($.extend(fields, {
    kind: 'highlight', page: page.id, path: page.path, title: page.title, colour: colour, note: note || '',
  }));
  if (!entry) return;
  draw(entry, place.start, place.end);
  window.getSelection().removeAllRanges();
}

function text(simplifiedText) {
  return site.scriptMode.shown(simplifiedText);
}

function button(label, className, onClick, ariaLabel) {
  var made = $('<button type="button"></button>').addClass(className).text(label);
  if (ariaLabel) made.attr({ 'aria-label': ariaLabel, title: ariaLabel });
  // A press must not take the selection away before the click acts on it.
  made.on('mousedown', function (event) { event.preventDefault(); });
  return made.on('click', onClick);
}

function hideBar() {
  if (bar) bar.remove();
  bar = null;
}

// The copy handler of citation.js adds the citation to what is copied.
function copySelection() {
  document.execCommand('copy');
  hideBar();
}

// The note's field in the bar's place; the selection's place is taken now, as the field's
// focus ends the selection.
function openNoteField(place) {
  var field = $('<textarea rows="3"></textarea>').attr({ maxlength: NOTE_LIMIT, 'aria-label': text('笔记内容') });
  bar.empty().addClass('notes-bar-note').append(field, $('<div class="notes-bar-actions"></div>').append(
    button(text('保存'), 'notes-save', function () {
      addHighlight(place, 'yellow', $.trim(field.val()).slice(0, NOTE_LIMIT));
      hideBar();
    }),
    button(text('取消'), 'notes-cancel', hideBar)));
  field.on('keydown', function (event) {
    if (event.key === 'Escape') hideBar();
  });
  field.trigger('focus');
}

function showBar(place, rect) {
  hideBar();
  bar = $('<div id="notes-bar" role="toolbar"></div>').attr('aria-label', text('标注'));
  store.COLOURS.forEach(function (colour) {
    bar.append(button('', 'notes-colour notes-' + colour, function () {
      addHighlight(place, colour, '');
      hideBar();
    }, text(store.COLOUR_NAMES[colour] + '标注')));
  });
  bar.append(button(text('笔记'), 'notes-note', function () { openNoteField(place); }),
    button(text('复制'), 'notes-copy', copySelection));
  $('.book').first().append(bar);
  var top = rect.bottom + 8;
  if (top + bar.outerHeight() > window.innerHeight) top = rect.top - bar.outerHeight() - 8;
  top = Math.min(Math.max(0, top), window.innerHeight - bar.outerHeight());
  var left = Math.min(Math.max(4, rect.left), window.innerWidth - bar.outerWidth() - 4);
  bar.css({ top: top + 'px', left: left + 'px' });
}

function onSelectionEnd(event) {
  if (bar && $(event.target).closest('#notes-bar').length) return;
  // After the browser has settled the selection the press or key made.
  setTimeout(function () {
    if (bar && bar.hasClass('notes-bar-note')) return;
    var place = selectedPlace();
    if (!place) {
      hideBar();
      return;
    }
    showBar(place, window.getSelection().getRangeAt(0).getBoundingClientRect());
  }, 0);
}

function bindSelection() {
  $(document).on('mouseup', onSelectionEnd);
  $(document).on('keyup', function (event) {
    if (event.shiftKey || event.key === 'Shift') onSelectionEnd(event);
  });
}

function showBookmark() {
  site.showBookmark(Boolean(store.bookmarkOf(page.id)));
}

function toggleBookmark() {
  var delivered = site.delivered();
  if (!delivered) return;
  page = delivered.page;
  var existing = store.bookmarkOf(page.id);
  if (existing) store.remove(existing.id);
  else store.add({ kind: 'bookmark', page: page.id, path: page.path, title: page.title });
  showBookmark();
  changeListeners.forEach(function (listener) { listener(); });
}

// `listener` runs when the reader adds or takes away the page's bookmark.
function onChange(listener) {
  changeListeners.push(listener);
}

function showBookmarkIfMarked() {
  if (page) showBookmark();
}

export { applyMarks, toggleBookmark, redraw, forget, recolour, showBookmarkIfMarked as showBookmark, onChange };
