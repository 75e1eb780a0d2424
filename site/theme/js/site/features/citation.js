// Copy with citation: text copied from a day or hymn page is followed by a line naming where it
// comes from, in the script the page is shown in; a short copy (a word) stays plain. Bound once
// the page is painted.
import { register } from '../registry.js';
import * as readingPlaces from '../reading_places.js';
import { citationLine, withCitation } from '../pure/citation_text.js';

const $ = window.jQuery;

function inPageText(node) {
  const element = node && (node.nodeType === 1 ? node : node.parentNode);
  return !!element && $(element).closest('.page-inner').length > 0;
}

function onCopy(event) {
  const selection = window.getSelection();
  if (!selection || selection.isCollapsed || !inPageText(selection.anchorNode)) return;
  const copied = withCitation(selection.toString(), citationLine(readingPlaces.dayTrail(), readingPlaces.pageName()));
  const clipboard = event.clipboardData;
  if (!copied || !clipboard) return;
  clipboard.setData('text/plain', copied);
  event.preventDefault();
}

// On day and hymn pages.
function start() {
  const kind = readingPlaces.kind();
  if (kind === 'day' || kind === 'hymn') document.addEventListener('copy', onCopy);
}

register({ name: 'citation', start: { painted: start } });
