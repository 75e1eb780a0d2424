// The small bar shown while read-aloud's audio plays: pause and resume where it stopped, and
// the playback speed (0.75×, 1×, 1.25×), which the page keeps for later readings. The request
// is the same at every speed: only the playback rate changes.
import { storage } from './shared.js';
import * as scriptMode from './script_mode.js';

var $ = window.jQuery;
var RATES = [0.75, 1, 1.25];
var bar = null;
var audio = null;
var pendingRate = null;

function storedRate() {
  var rate = Number(storage.get(storage.keys.readAloudSpeed));
  return RATES.indexOf(rate) !== -1 ? rate : 1;
}

// The rate is set only while the element knows its duration and is short of its end by more
// than a moment. WebKitGTK answers a rate change with a seek to the current position; when
// that position is at or past the duration it knows (none yet at the start of an answer,
// which plays from a blob, or the very end), it ends the playback and then tries the rate
// again, over and over, and its web process stops answering. A new source's load() puts the
// rate back to 1, so each reading asks again.
var END_MARGIN_SECONDS = 0.5;

function rateCanChange() {
  var duration = audio.duration;
  return isFinite(duration) && audio.currentTime > 0 && audio.currentTime < duration - END_MARGIN_SECONDS;
}

function applyRate(rate) {
  if (!audio) return;
  pendingRate = null;
  if (audio.playbackRate === rate) return;
  if (rateCanChange()) audio.playbackRate = rate;
  else pendingRate = rate;
}

function applyPendingRate() {
  if (pendingRate !== null) applyRate(pendingRate);
}

function showState() {
  if (!bar) return;
  var paused = audio && audio.paused;
  bar.find('.read-aloud-pause')
    .attr('aria-pressed', paused ? 'true' : 'false')
    .find('i').attr('class', paused ? 'fa fa-play' : 'fa fa-pause');
  bar.find('.read-aloud-pause span').text(scriptMode.shown(paused ? '继续' : '暂停'));
  var rate = storedRate();
  bar.find('.read-aloud-rate').each(function () {
    var chosen = Number(this.getAttribute('data-rate')) === rate;
    $(this).toggleClass('active', chosen).attr('aria-pressed', chosen ? 'true' : 'false');
  });
}

function makeBar() {
  bar = $('<div class="read-aloud-bar" role="group"></div>').attr('aria-label', scriptMode.shown('朗读控制'));
  $('<button type="button" class="read-aloud-pause"><i class="fa fa-pause"></i> <span></span></button>')
    .on('click', function () {
      if (!audio) return;
      if (audio.paused) {
        Promise.resolve(audio.play()).then(null, function () { /* the reader may try again */ });
      } else {
        // paused is true at once; the pause event that also shows it comes a task later.
        audio.pause();
        showState();
      }
    })
    .appendTo(bar);
  RATES.forEach(function (rate) {
    $('<button type="button" class="read-aloud-rate"></button>').attr('data-rate', rate).text(rate + '×')
      .on('click', function () {
        storage.set(storage.keys.readAloudSpeed, String(rate));
        applyRate(rate);
        showState();
      })
      .appendTo(bar);
  });
  // Inside the book, so that the colour theme reaches it.
  bar.appendTo($('.book')[0] || document.body);
}

// Shown for an audio element whose speech is playing; it follows the element's pauses.
function show(element) {
  if (!bar) makeBar();
  if (audio !== element) {
    audio = element;
    $(audio).on('play pause', showState).on('timeupdate', applyPendingRate);
  }
  applyRate(storedRate());
  bar.addClass('shown');
  showState();
}

function hide() {
  if (bar) bar.removeClass('shown');
}

export { show, hide, storedRate as rate };
