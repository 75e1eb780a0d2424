// The site's start, in the order it must happen, with each feature's steps from the registry.
// js.js runs at the end of the body, before the book runtime (book.js, theme.js) exists: work
// that needs the runtime is queued on `window.gitbook`, a plain array that the runtime takes over
// and runs when the document is ready. While js.js runs it:
//   1. registers the document-ready function: the features' `delivered` steps (what reads the
//      page as it was delivered, before any conversion), then their `ready` steps (the menu and
//      arrows, the script mode, which runs the `shown` steps once the page shows its script);
//   2. queues the runtime's start;
//   3. registers the window's DOMContentLoaded listener: the follow link hidden for the maker's
//      app, then the features' `contentLoaded` steps (the search kit's set-up);
//   4. binds the features' keys;
//   5. queues the toolbar's controls (read-aloud's, then the script mode's, then the site's
//      own) and the features' `queue` steps;
//   6. runs the features' `run` steps (the header's hiding …);
//   7. once the page is painted after DOMContentLoaded, runs the features' `painted` steps: what
//      the site adds that can wait (the notes' marks, the kept answers, the home page's lines …);
//      when they are done, the root element says so with `data-site-ready` (tests wait for it).
import { runStep } from './registry.js';
import { earlyDone } from './early_sidebar.js';
import { fragmentTarget } from './fragment.js';
import * as shortcuts from './shortcuts.js';
import * as toolbar from './toolbar.js';

const $ = window.jQuery;
const READY = 'data-site-ready';

function startRuntime() {
  // The runtime's start moves the focus to the page, and the focus scrolls the page so that
  // its top (under the sticky header) is at the window's top edge; the reading settings it
  // applies also move the text. Keep the page at the top, or bring the heading that the
  // address's fragment names back into view.
  const body = $('.book-body');
  const top = body.scrollTop();
  quietSectionTracker(body[0]);
  window.gitbook.page.hasChanged({
    page: {},
    file: {},
    book: {},
    gitbook: {},
    basePath: '.',
    config: { pluginsConfig: { fontsettings: { theme: 'white', family: 'sans', size: 2 } } },
  });
  // The runtime has laid the sidebar out itself now (website.css, `.with-summary`).
  earlyDone();
  const target = fragmentTarget();
  if (target) target.scrollIntoView();
  else body.scrollTop(top);
}

// The runtime's section tracker follows the menu's "chapter" entries of its own page; this
// menu has none, and the tracker then fails on every scroll to the page's end (where it
// looks for the last of them). Its handler, bound to the scroll container by the runtime's
// start and again on every resize, is kept from running by this listener, bound before it.
function quietSectionTracker(container) {
  if (!container || container.quenlorQuiet) return;
  container.quenlorQuiet = true;
  container.addEventListener('scroll', (event) => { event.stopImmediatePropagation(); });
}

function onWindowContentLoaded() {
  if (navigator.userAgent.toLowerCase().indexOf('tervalon') !== -1) {
    const follow = document.getElementById('app');
    if (follow) follow.style.display = 'none';
  }
  runStep('contentLoaded');
  afterFirstPaint(() => {
    Promise.all(runStep('painted')).then(() => document.documentElement.setAttribute(READY, ''));
  });
}

// After the frame that paints the page: a task queued from the frame's callback runs once it
// has been painted. A hidden page paints no frames; it goes on after a task.
function afterFirstPaint(work) {
  if (document.visibilityState === 'hidden') setTimeout(work, 0);
  else requestAnimationFrame(() => setTimeout(work, 0));
}

export function start() {
  const queue = window.gitbook = window.gitbook || [];
  $(() => {
    runStep('delivered');
    runStep('ready');
  });
  queue.push(startRuntime);
  window.addEventListener('DOMContentLoaded', onWindowContentLoaded);
  shortcuts.bind();
  queue.push(toolbar.makeControls);
  queue.push(() => runStep('queue'));
  runStep('run');
}
