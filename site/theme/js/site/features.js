// The site's features, in the order they are registered (registry.js): the order of their
// controls in the toolbar and the key help, of their keys in the key help, and of their steps
// within each step of the start. A new feature is one module in features/ and one line here.
import './features/navigation.js';
import './features/search.js';
import './features/book_runtime.js';
import './features/search_marks.js';
import './features/read_aloud.js';
import './features/script_mode.js';
import './features/continue_reading.js';
import './features/read_marks.js';
import './features/today.js';
import './features/print.js';
import './features/citation.js';
import './features/notes.js';
import './features/read_aloud_week.js';
import './features/key_help.js';
