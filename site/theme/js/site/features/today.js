// Today's lesson: the site's calendar (calendar.json, written by the generator from the lesson
// groups' start dates) names the day page of each dated Monday to Saturday. The home page
// offers today's page (on Sunday the coming Monday's), and the toolbar's "今日" button opens it
// from any page; without dates in the content the button is not there.
import { register } from '../registry.js';
import * as readingPlaces from '../reading_places.js';
import * as scriptMode from '../script_mode.js';
import { CALENDAR_STAMP } from 'build-settings';
import { daysOf, entryFor, readingDay } from '../pure/calendar.js';
import { parsed } from '../pure/storage_keys.js';

var $ = window.jQuery;
var NO_LESSON_TODAY = '今天不在任何一周的课程之内。';
// What the calendar says of the day to read is kept for the run (the window's session storage,
// which every page of the run shares) under the build's calendar stamp, so that calendar.json
// is read once a run, and never an old site's.
var KEPT_KEY = 'quenlorCalendar';
var calendar = null;  // a promise of { empty, entry } for the day to read

// What is kept for `date`, checked as the calendar itself is: null when it is not that.
function keptDay(date) {
  var kept = null;
  try { kept = parsed(window.sessionStorage.getItem(KEPT_KEY)); } catch (e) { /* storage disabled */ }
  if (!kept || kept.stamp !== CALENDAR_STAMP || kept.date !== date) return null;
  var entry = kept.entry;
  if (entry && !(readingPlaces.isSitePath(entry.href) && typeof entry.text === 'string')) return null;
  return { empty: Boolean(kept.empty), entry: entry ? { href: entry.href, text: entry.text, tomorrow: Boolean(entry.tomorrow) } : null };
}

function keepDay(date, day) {
  var value = JSON.stringify({ stamp: CALENDAR_STAMP, date: date, empty: day.empty, entry: day.entry });
  try { window.sessionStorage.setItem(KEPT_KEY, value); } catch (e) { /* storage full or disabled */ }
}

function loadCalendar() {
  if (calendar) return calendar;
  var now = new Date();
  var date = readingDay(now).date;
  var deferred = $.Deferred();
  calendar = deferred.promise();
  var kept = keptDay(date);
  if (kept) return deferred.resolve(kept).promise();
  $.ajax({ url: '/calendar.json', dataType: 'json', cache: true }).then(function (data) {
    var days = daysOf(data);
    var day = { empty: $.isEmptyObject(days), entry: entryFor(days, now, readingPlaces.isSitePath) };
    keepDay(date, day);
    deferred.resolve(day);
  }, function () {
    deferred.resolve({ empty: true, entry: null });
  });
  return calendar;
}

function showOnHome(day) {
  var entry = day.entry;
  if (!entry) return;
  var shown = scriptMode.shown;
  var line = $('<p class="reading-today"></p>').text(shown(entry.tomorrow ? '明日：' : '今日：'));
  line.append($('<a target="_self"></a>').attr('href', entry.href).text(shown($.trim(entry.text))));
  readingPlaces.homeLine(2, line);
}

function onClick(event) {
  event.preventDefault();
  loadCalendar().then(function (day) {
    var entry = day.entry;
    if (entry) window.location.assign(entry.href);
    else window.alert(scriptMode.shown(NO_LESSON_TODAY));
  });
}

// Once the page is painted, on the home page.
function start() {
  if (readingPlaces.kind() === 'home') return loadCalendar().then(showOnHome);
}

// Once the runtime has made the toolbar: the button is made at once, so that its place among
// the buttons is fixed, and taken away again when the content has no dates.
function made(button) {
  button.hide();
  loadCalendar().then(function (day) {
    if (day.empty) button.remove();
    else button.show();
  });
}

register({
  name: 'today',
  controls: [{
    name: '今日', help: '打开今天要读的一篇（周日为下周一）', follows: true,
    button: { label: '今日', text: '今日', className: 'today-btn', onClick: onClick },
    made: made,
  }],
  start: { painted: start },
});
