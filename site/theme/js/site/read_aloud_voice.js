// Read-aloud's last resort: when the speech service cannot be reached and no answer is kept,
// the platform's own Chinese voice reads the text, if it has one (Windows has several; WebKitGTK
// on Debian has English voices only). The reader is told once per page that a local voice reads.
import * as scriptMode from './script_mode.js';

var $ = window.jQuery;
var NOTICE = '联网语音暂时不可用，正在用本机的中文语音朗读。';
var told = false;
var reading = null;

function chineseVoice() {
  var synthesis = window.speechSynthesis;
  if (!synthesis || typeof synthesis.getVoices !== 'function' || !window.SpeechSynthesisUtterance) return null;
  var voices = synthesis.getVoices() || [];
  for (var i = 0; i < voices.length; i++) {
    if (/^zh\b/i.test(voices[i].lang || '')) return voices[i];
  }
  return null;
}

function tellOnce() {
  if (told) return;
  told = true;
  var notice = $('<div class="read-aloud-notice" role="status"></div>').text(scriptMode.shown(NOTICE));
  notice.appendTo($('.book')[0] || document.body);
  window.setTimeout(function () { notice.remove(); }, 8000);
}

// Some engines stop a long utterance part-way: the text is read sentence by sentence.
function sentences(text) {
  return text.split(/(?<=[。！？；!?;\n])/).map(function (part) { return part.trim(); })
    .filter(function (part) { return part.length; });
}

// Reads `text` with `voice`; `onEnd` runs once the last sentence is read or the reading fails.
function speak(voice, text, rate, onEnd) {
  stop();
  tellOnce();
  var parts = sentences(text);
  var current = reading = { ended: false };
  function finish() {
    if (current.ended) return;
    current.ended = true;
    if (reading === current) reading = null;
    onEnd();
  }
  parts.forEach(function (part, index) {
    var utterance = new window.SpeechSynthesisUtterance(part);
    utterance.voice = voice;
    utterance.lang = voice.lang;
    utterance.rate = rate;
    if (index === parts.length - 1) utterance.onend = finish;
    utterance.onerror = finish;
    window.speechSynthesis.speak(utterance);
  });
  if (!parts.length) finish();
}

function stop() {
  if (!reading) return;
  reading.ended = true;
  reading = null;
  window.speechSynthesis.cancel();
}

export { chineseVoice, speak, stop };
