// The reading settings' control that clears the kept read-aloud answers, with the room they take
// (in the read-aloud chunk, added once the page is painted).
import { cache as readAloudCache } from './read_aloud_cache.js';
import { site } from './handed.js';

var $ = window.jQuery;

function megabytes(bytes) {
  return (bytes / (1024 * 1024)).toFixed(1) + ' MB';
}

function showUsage(line) {
  readAloudCache.usage().then(function (usage) {
    line.text(site.scriptMode.shown('已存 ' + usage.count + ' 篇，' + megabytes(usage.bytes)));
  });
}

// The runtime makes the dropdown again on a page change: the control is added each time.
function addControl() {
  var menu = $('.book-header .font-settings .dropdown-menu');
  if (!menu.length || menu.find('.read-aloud-clear').length) return;
  var line = $('<div class="read-aloud-kept"></div>');
  var button = $('<button type="button" class="button size-1 read-aloud-clear"></button>')
    .text(site.scriptMode.shown('清除已存语音'));
  button.on('click', function (event) {
    event.preventDefault();
    event.stopPropagation();
    readAloudCache.clear().then(function () { showUsage(line); });
  });
  $('<div class="buttons"></div>').append(button).appendTo(menu);
  line.appendTo(menu);
  site.scriptMode.follow(button);
  site.scriptMode.follow(line);
  // The room taken changes as pages are read: shown whenever the menu opens, so that a page
  // whose menu stays closed never opens the store.
  $('.book-header .font-settings > .btn').on('click', function () { showUsage(line); });
}

function bind() {
  addControl();
  window.gitbook.events.bind('page.change', addControl);
}

export { bind };
