// The words of the search that opened a page (search_marks.js), marked once the page shows its
// script, and taken away by Escape.
import { register } from '../registry.js';
import * as searchMarks from '../search_marks.js';

register({
  name: 'search marks',
  overlays: [{ close: searchMarks.clear }],
  start: { shown: searchMarks.mark },
});
