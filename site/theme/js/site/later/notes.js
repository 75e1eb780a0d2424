// The notes chunk: the page's marks and selection bar, the bookmark, the panel and its files.
import { take } from '../handed.js';
import * as notesPage from '../notes_page.js';
import * as notesPanel from '../notes_panel.js';
import { anchorAt, find } from '../pure/anchor_text.js';

export function start(site, own) {
  take(site, own);
  return {
    drawMarks: notesPage.applyMarks,
    toggleBookmark: notesPage.toggleBookmark,
    togglePanel: notesPanel.toggle,
    closePanel: notesPanel.close,
    anchors: { anchorAt, find },
  };
}
