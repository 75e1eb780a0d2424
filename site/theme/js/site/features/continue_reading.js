// Continue where the reader left off: every day or hymn page is remembered as the last page
// read, and the home page offers it above the directory. Following the link restores the
// page's own scroll position, which navigation.js keeps per page.
import { register } from '../registry.js';
import { storage } from '../shared.js';
import * as places from '../reading_places.js';
import * as scriptMode from '../script_mode.js';
import { lastReadOf } from '../pure/storage_keys.js';

var $ = window.jQuery;

function lastRead() {
  return lastReadOf(storage.getJson(storage.keys.lastRead), places.isSitePath);
}

var name = '';  // the page's name as delivered, in simplified characters

// At document ready, before the page's conversion.
function takeName() {
  var kind = places.kind();
  if (kind === 'day' || kind === 'hymn') name = places.pageName();
}

function remember() {
  if (name) storage.set(storage.keys.lastRead, JSON.stringify({ path: location.pathname, name: name }));
}

// The stored name was kept in simplified characters: the line shows it in the page's script,
// and follows a later conversion with the rest of the page.
function showOnHome() {
  var last = lastRead();
  if (!last) return;
  var line = $('<p class="reading-continue"></p>').text(scriptMode.shown('继续阅读：'));
  line.append($('<a target="_self"></a>').attr('href', last.path).text(scriptMode.shown(last.name)));
  places.homeLine(1, line);
}

// Once the page is painted.
function start() {
  if (name) remember();
  else if (places.kind() === 'home') showOnHome();
}

register({ name: 'continue reading', start: { delivered: takeName, painted: start } });
