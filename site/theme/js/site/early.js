// The head's script (early.js), before anything is painted: the converter's early load for a
// reader in traditional mode, the quiet line for outside media that cannot load, and the
// sidebar laid out as the book runtime will lay it out.
import { storage } from './shared.js';
import { startEarly } from './converter_load.js';
import { watchMedia } from './media_offline.js';
import { markEarly } from './early_sidebar.js';

// A reader in traditional mode must never see the page in simplified characters first: the page
// is kept hidden (website.css, `opencc-pending`) while the converter loads, and js.js converts it
// and shows it. The load starts here, in parallel with the rest of the page, so that it is
// usually done by the time the document is ready. In simplified mode nothing is loaded.
function startConverter() {
  if (storage.get(storage.keys.scriptMode) !== 'tw') return;
  const self = document.currentScript;
  if (!self) return;
  document.documentElement.className += ' opencc-pending';
  startEarly(self.src.slice(0, self.src.lastIndexOf('/') + 1) + 'full.js');
}

startConverter();
watchMedia();
markEarly();
