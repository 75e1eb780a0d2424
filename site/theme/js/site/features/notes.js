// Bookmarks, highlights and notes (notes_*.js, in the notes chunk): the page and its text taken
// as delivered, before any conversion; the marks drawn once the page is painted; the toolbar's
// bookmark (on pages that take marks) and panel; "b" for the panel, which Escape closes. The
// chunk is loaded after the first paint on pages that take marks, elsewhere on first use.
import { register } from '../registry.js';
import { later } from '../later.js';
import { storage } from '../shared.js';
import * as readingPlaces from '../reading_places.js';
import { bookmarkOf, isEntry } from '../pure/notes_entries.js';

const $ = window.jQuery;

let delivered = null;  // { page: { id, path, title }, simplified } of a day or hymn page

function showBookmark(marked) {
  $('.notes-bookmark-btn').attr('aria-pressed', String(marked))
    .find('i').attr('class', marked ? 'fa fa-bookmark' : 'fa fa-bookmark-o');
}

const notes = later(() => import('../later/notes.js'), () => ({ delivered: () => delivered, showBookmark }));

// At document ready, before anything converts the page. Only day and hymn pages take marks;
// their content id is the number in the file name.
function takePage() {
  const section = document.querySelector('.page-inner .markdown-section');
  const kind = readingPlaces.kind();
  if (!section || (kind !== 'day' && kind !== 'hymn')) return;
  const title = $.trim($(section).find('h1').first().text()) || document.title;
  delivered = { page: { id: /(\d+)\.html$/.exec(location.pathname)[1], path: location.pathname, title }, simplified: section.textContent };
}

function bookmarked() {
  const entries = storage.getJson(storage.keys.notes);
  const kept = Array.isArray(entries) ? entries.filter((entry) => isEntry(entry, readingPlaces.isSitePath)) : [];
  return Boolean(bookmarkOf(kept, delivered.page.id));
}

function toggleBookmark(event) {
  event.preventDefault();
  notes((api) => api.toggleBookmark());
}

function togglePanel(event) {
  event.preventDefault();
  notes((api) => api.togglePanel());
}

register({
  name: 'notes',
  controls: [
    {
      name: '书签', help: '为本页加上或去掉书签',
      button: { icon: 'fa fa-bookmark-o', label: '书签', className: 'notes-bookmark-btn', onClick: toggleBookmark },
      when: () => Boolean(delivered), made: () => showBookmark(bookmarked()),
    },
    {
      name: '书签与笔记', help: '列出书签、标注与笔记；导出、导入',
      button: { icon: 'fa fa-sticky-note-o', label: '书签与笔记', className: 'notes-panel-btn', onClick: togglePanel },
    },
  ],
  keys: [{ term: 'b', help: '书签与笔记', keys: ['b', 'B'], run: togglePanel }],
  overlays: [{
    name: '书签与笔记',
    isOpen: () => $('#notes-panel').hasClass('visible'),
    close: () => $('#notes-panel').removeClass('visible'),
  }],
  start: {
    delivered: takePage,
    painted: () => delivered && notes((api) => api.drawMarks()),
  },
  exposes: { notesAnchor: () => notes((api) => api.anchors) },
});

