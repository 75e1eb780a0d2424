// The book-like menu and previous/next navigation (navigation.js): set up when the document is
// ready, the header's hiding bound while js.js runs, and the arrow keys.
import { register } from '../registry.js';
import * as navigation from '../navigation.js';

// The runtime's own left/right bindings would start an in-place load of the same target at the
// same moment, and a page loaded in place never runs the site's start sequence; a full load
// alone keeps the menu, arrows and scroll memory right.
function page(event) {
  event.preventDefault();
  event.stopImmediatePropagation();
  navigation.go(event.key === 'ArrowRight' ? 'next' : 'previous');
}

register({
  name: 'navigation',
  keys: [{ term: '←  →', help: '上一篇 / 下一篇', keys: ['ArrowLeft', 'ArrowRight'], arrows: true, run: page }],
  start: { ready: navigation.setUp, run: navigation.bindHeaderHiding },
});
