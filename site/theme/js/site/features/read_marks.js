// Read marks: every day page opened is kept in storage, and the sidebar shows a small tick
// beside the day pages already read.
import { register } from '../registry.js';
import { storage } from '../shared.js';
import * as readingPlaces from '../reading_places.js';
import { readPagesOf } from '../pure/storage_keys.js';

var $ = window.jQuery;

function readPages() {
  return readPagesOf(storage.getJson(storage.keys.readPages));
}

function markSidebar(pages) {
  var read = {};
  pages.forEach(function (path) { read[path] = true; });
  $('.summary li.menu-item-object-post > a').each(function () {
    var isRead = read[$(this).attr('href')] === true;
    $(this).toggleClass('read-mark', isRead);
  });
}

// When the script runs: the sidebar is in the document already.
function start() {
  var pages = readPages();
  if (readingPlaces.kind() === 'day' && pages.indexOf(location.pathname) === -1) {
    pages.push(location.pathname);
    storage.set(storage.keys.readPages, JSON.stringify(pages));
  }
  markSidebar(pages);
}

register({ name: 'read marks', start: { run: start } });
