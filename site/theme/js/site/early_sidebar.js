// The book runtime opens the sidebar when it starts, at the document's end, which is after the
// page's first paint: the page would first show without the sidebar and then jump. In the head,
// the same choice the runtime will make (open unless the reader closed it, and never in a window
// of 600px or less) is marked on the root element, where website.css already lays the page out
// that way; the start drops the mark once the runtime has taken over.
import { storage } from './shared.js';

const EARLY_CLASS = 'sidebar-early';
const NARROW_WIDTH = 600;

function closedByReader() {
  // The runtime's own record under its store's prefix, a JSON boolean.
  return storage.get(storage.keys.sidebar) === 'false';
}

export function markEarly() {
  const root = document.documentElement;
  if (root.clientWidth > NARROW_WIDTH && !closedByReader()) root.className += ' ' + EARLY_CLASS;
}

export function earlyDone() {
  document.documentElement.classList.remove(EARLY_CLASS);
}
