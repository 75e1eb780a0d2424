// Where the page sits in the site: which kind of page it is, and for a day page its series,
// lesson and day as the sidebar names them (in the script the page is shown in).
import { isSitePath as isSitePathOf } from './pure/site_path.js';

var $ = window.jQuery;

var DAY_PATH = /^\/zelk\/[^/]+\/[^/]+\/\d+\.html$/;
var HYMN_PATH = /^\/shige\/[^/]+\/\d+\.html$/;

function kind() {
  var path = location.pathname;
  if (path === '/' || path === '/index.html') return 'home';
  if (DAY_PATH.test(path)) return 'day';
  if (HYMN_PATH.test(path)) return 'hymn';
  return 'other';
}

// The page's own name, its first heading without the anchor's marker.
function pageName() {
  return $.trim($('.markdown-section > h1').first().clone().children().remove().end().text());
}

function entryName(item) {
  return $.trim(item.children('a').first().text());
}

// {series, lesson, day} of a day page, from the open branch of the menu; null elsewhere.
function dayTrail() {
  if (kind() !== 'day') return null;
  var day = $('.summary li.current-menu-item').last();
  var lesson = day.parent().closest('li');
  var series = lesson.parent().closest('li');
  if (!day.length || !lesson.length || !series.length) return null;
  return { series: entryName(series), lesson: entryName(lesson), day: entryName(day) };
}

// The home page's lines above the directory (continue, today), in a fixed order whichever
// comes first: `order` is the line's rank.
function homeLine(order, line) {
  var box = $('.reading-start');
  if (!box.length) {
    box = $('<div class="reading-start"></div>');
    var stamp = $('.markdown-section .sa-last-update-time').first().closest('p');
    if (stamp.length) box.insertAfter(stamp);
    else box.prependTo($('.markdown-section').first());
  }
  line.attr('data-order', order);
  var after = box.children().filter(function () { return Number($(this).attr('data-order')) > order; }).first();
  if (after.length) line.insertBefore(after);
  else line.appendTo(box);
}

// An address of a page of this site: a path that stays on the site origin (pure/site_path.js).
function isSitePath(value) {
  return isSitePathOf(value, location.href);
}

export { kind, pageName, dayTrail, homeLine, isSitePath };
