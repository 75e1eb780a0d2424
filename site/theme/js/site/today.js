// Today's lesson: the site's calendar (calendar.json, written by the generator from the lesson
// groups' start dates) names the day page of each dated Monday to Saturday. The home page
// offers today's page (on Sunday the coming Monday's), and the toolbar's "今日" button opens it
// from any page; without dates in the content the button is not there.
(function (site) {
  'use strict';
  var $ = window.jQuery;
  var NO_LESSON_TODAY = '今天不在任何一周的课程之内。';
  var calendar = null;  // a promise of the calendar's days, fetched once a page

  function loadCalendar() {
    if (!calendar) {
      var deferred = $.Deferred();
      $.ajax({ url: '/calendar.json', dataType: 'json', cache: true }).then(function (data) {
        deferred.resolve(data && $.isPlainObject(data.days) ? data.days : {});
      }, function () {
        deferred.resolve({});
      });
      calendar = deferred.promise();
    }
    return calendar;
  }

  function two(number) {
    return (number < 10 ? '0' : '') + number;
  }

  function localDate(date) {
    return date.getFullYear() + '-' + two(date.getMonth() + 1) + '-' + two(date.getDate());
  }

  // The reader's local day, or on Sunday the coming Monday: {date, tomorrow}.
  function readingDay() {
    var now = new Date();
    if (now.getDay() !== 0) return { date: localDate(now), tomorrow: false };
    var monday = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1);
    return { date: localDate(monday), tomorrow: true };
  }

  function entryFor(days) {
    var day = readingDay();
    var entry = days[day.date];
    if (!entry || !site.readingPlaces.isSitePath(entry.href)) return null;
    return { href: entry.href, text: String(entry.lesson || '') + ' ' + String(entry.day || ''), tomorrow: day.tomorrow };
  }

  function showOnHome(days) {
    var entry = entryFor(days);
    if (!entry) return;
    var shown = site.scriptMode.shown;
    var line = $('<p class="reading-today"></p>').text(shown(entry.tomorrow ? '明日：' : '今日：'));
    line.append($('<a target="_self"></a>').attr('href', entry.href).text(shown($.trim(entry.text))));
    site.readingPlaces.homeLine(2, line);
  }

  function onClick(event) {
    event.preventDefault();
    loadCalendar().then(function (days) {
      var entry = entryFor(days);
      if (entry) window.location.assign(entry.href);
      else window.alert(site.scriptMode.shown(NO_LESSON_TODAY));
    });
  }

  // When the script runs: the calendar is on its way before the runtime starts.
  function start() {
    var days = loadCalendar();
    if (site.readingPlaces.kind() === 'home') days.then(showOnHome);
  }

  // Once the runtime has made the toolbar: the button is made at once, so that its place among
  // the buttons is fixed, and taken away again when the content has no dates.
  function addButton() {
    var gitbook = window.gitbook;
    if (!gitbook.toolbar) return;
    gitbook.toolbar.createButton({
      label: '今日',
      text: site.scriptMode.shown('今日'),
      className: 'today-btn',
      position: 'left',
      onClick: onClick,
    });
    $('.today-btn').hide();
    loadCalendar().then(function (days) {
      if ($.isEmptyObject(days)) $('.today-btn').remove();
      else $('.today-btn').show();
    });
  }

  site.today = { start: start, addButton: addButton };
})(window.quenlorSite);
