// "下载本周" on day pages (in the read-aloud chunk): fetches and keeps the read-aloud answers of
// the six day pages of this lesson group, one request at a time, so that the week can be
// listened to offline. Pages whose answer is kept already are not asked for again; a click while
// it runs cancels it. The button is features/read_aloud_week.js's (`site.week`).
import { site } from './handed.js';
import { cache as readAloudCache } from './read_aloud_cache.js';

var $ = window.jQuery;
var running = null;  // the AbortController of the download under way

// The text that the page itself would send, in the script mode the reader sees it in.
function textOf(html) {
  var doc = new DOMParser().parseFromString(html, 'text/html');
  return site.scriptMode.shown($.trim(site.request.pageText(doc)));
}

function keepPage(address, signal) {
  return fetch(address, { signal: signal }).then(function (response) {
    if (!response.ok) throw new Error('HTTP ' + response.status);
    return response.text();
  }).then(function (html) {
    var text = textOf(html);
    if (Array.from(text).length < site.request.MIN_TEXT_LENGTH) return null;
    var body = site.request.requestBody(text);
    return readAloudCache.has(body).then(function (kept) {
      if (kept) return null;
      return site.request.fetchSpeech(body, signal).then(function (answer) {
        return readAloudCache.put(body, answer);
      });
    });
  });
}

function download() {
  var pages = site.week.pages();
  var controller = running = new AbortController();
  var finished = 0;
  site.week.show('fa-spinner fa-spin', '0/' + pages.length);
  pages.reduce(function (previous, address) {
    return previous.then(function () {
      if (controller.signal.aborted) throw new Error('cancelled');
      return keepPage(address, controller.signal).then(function () {
        finished += 1;
        if (!controller.signal.aborted) site.week.show('fa-spinner fa-spin', finished + '/' + pages.length);
      });
    });
  }, Promise.resolve()).then(function () {
    running = null;
    site.week.show('fa-check', '已下载');
  }, function (failure) {
    running = null;
    site.week.show('fa-download', site.week.LABEL);
    if (controller.signal.aborted) return;
    var request = site.request;
    window.alert(site.scriptMode.shown(request.needsNetwork(failure) ? request.NEEDS_NETWORK : request.UNAVAILABLE));
  });
}

// A click while it runs cancels it.
function toggle() {
  if (running) running.abort();
  else download();
}

export { toggle };
