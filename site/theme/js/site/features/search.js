// The search overlay (search.js): the kit set up at the window's DOMContentLoaded, "/" and "s"
// to open it, and Escape to close it, from its field too. While it is open the keys are its own.
import { register } from '../registry.js';
import * as search from '../search.js';
import * as scriptMode from '../script_mode.js';

// Cancelled so that the key is not typed into the field that takes the focus, and kept from the
// runtime, whose "s" would fold the sidebar as well.
function open(event) {
  event.preventDefault();
  event.stopImmediatePropagation();
  search.open();
}

register({
  name: 'search',
  keys: [{ term: '/  s', help: '搜索', keys: ['/', 's', 'S'], run: open }],
  overlays: [{
    name: '搜索', isOpen: search.isOpen, close: search.close, contains: search.contains, escapeInFields: true,
    holdsKeys: true,
  }],
  start: {
    run: () => scriptMode.onConverted(search.rerunEarlySearch),
    contentLoaded: search.setUp,
  },
});
