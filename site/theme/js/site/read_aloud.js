// Read-aloud: the toolbar's speaker button sends the page's text to the speech service (the
// primary endpoint, then the fallback) and plays the MP3 it answers, or the answer kept from an
// earlier reading of the same text.
import * as request from './read_aloud_request.js';
import { kept } from './read_aloud_kept.js';
import * as localVoice from './read_aloud_voice.js';
import * as readAloudPlayer from './read_aloud_player.js';
import * as scriptMode from './script_mode.js';

var $ = window.jQuery;

var WARM_UP_CLIP = 'data:audio/wav;base64,' + silentWav();

// A WAV file without samples: RIFF header, an 18-byte PCM format chunk (mono, 8000 Hz, 8 bit),
// a fact chunk with a sample count of 0 and an empty data chunk; 58 bytes in all.
function silentWav() {
  var bytes = [];
  function text(value) { for (var i = 0; i < value.length; i++) bytes.push(value.charCodeAt(i)); }
  function u16(value) { bytes.push(value & 0xff, (value >>> 8) & 0xff); }
  function u32(value) { u16(value & 0xffff); u16(value >>> 16); }
  text('RIFF'); u32(40); text('WAVE');
  text('fmt '); u32(18); u16(1); u16(1); u32(8000); u32(8000); u16(1); u16(8); u16(0);
  text('fact'); u32(4); u32(0);
  text('data'); u32(0);
  return window.btoa(String.fromCharCode.apply(null, bytes));
}

// `local`: the platform's voice reads instead of the audio element; `body`: the request whose
// answer the element holds; `keeping`: the storing of the last answer fetched.
var player = { audio: null, loading: false, playing: false, local: false, body: null, keeping: null,
  icon: null };

function speechButton() {
  return $('a[aria-label="语音播报"]');
}

function setButtonText(button, value) {
  var nodes = button.contents().filter(function () { return this.nodeType === 3 && $.trim(this.nodeValue); });
  if (nodes.length) nodes[0].nodeValue = value;
  else button.append(document.createTextNode(value));
}

function showPlayerState() {
  if (!player.icon || !player.icon.length) player.icon = speechButton().find('i').first();
  var icon = player.icon;
  icon.removeClass('fa-volume-up fa-stop fa-spinner fa-spin');
  var text = '';
  if (player.loading) {
    icon.addClass('fa-spinner fa-spin');
    text = ' 合成中';
  } else if (player.playing) {
    icon.addClass('fa-stop');
    text = ' 停止';
  } else {
    icon.addClass('fa-volume-up');
  }
  setButtonText(icon.parent(), text);
  if (player.playing && !player.loading && !player.local) readAloudPlayer.show(player.audio);
  else if (!player.playing) readAloudPlayer.hide();
}

function resetPlayer() {
  localVoice.stop();
  player.local = false;
  player.audio.pause();
  player.audio.currentTime = 0;
  player.loading = false;
  player.playing = false;
  showPlayerState();
}

function isWarmUp() {
  return player.audio.src === WARM_UP_CLIP;
}

function makeAudio() {
  var audio = new Audio();
  audio.autoplay = true;
  audio.preload = 'auto';
  audio.addEventListener('ended', function () {
    // The warm-up clip has no length, so its end leaves the state alone.
    if (audio.duration > 0.5) {
      player.playing = false;
      showPlayerState();
    }
  });
  audio.addEventListener('error', function () {
    console.error('Audio Error Code:', audio.error ? audio.error.code : 'unknown');
    if (isWarmUp()) return;
    resetPlayer();
    // An answer that cannot be played is not kept for later page loads.
    var body = player.body;
    if (body) Promise.resolve(player.keeping).then(function () { kept.remove(body); });
  });
  player.audio = audio;
}

function startPlayback() {
  player.loading = true;
  showPlayerState();
  var started = player.audio.play();
  Promise.resolve(started).then(function () {
    player.loading = false;
    player.playing = true;
    showPlayerState();
  }, function (error) {
    console.error('播放被阻止或失败:', error);
    if (!isWarmUp()) resetPlayer();
  });
}

// The button shows its idle state before the alert holds the page, so the reader is not left
// looking at the spinner behind it.
function failSpeech(message) {
  resetPlayer();
  window.requestAnimationFrame(function () {
    window.setTimeout(function () { window.alert(message); }, 0);
  });
}

function playAnswer(body, bytes) {
  player.body = body;
  player.audio.src = URL.createObjectURL(new Blob([bytes], { type: 'audio/mpeg' }));
  player.audio.load();
  startPlayback();
}

// The platform's Chinese voice, when it has one, reads what the service could not.
function readLocally(voice, text) {
  player.loading = false;
  player.playing = true;
  player.local = true;
  showPlayerState();
  localVoice.speak(voice, text, readAloudPlayer.rate(), function () {
    player.playing = false;
    player.local = false;
    showPlayerState();
  });
}

// When no endpoint gave an answer, every request failed on the network (offline, they all do
// at once) and the reader is told to connect rather than to wait. The requests are tried even
// when the browser believes it is offline: its belief can be wrong, and a request that fails
// costs nothing.
function requestSpeech(text) {
  var body = request.requestBody(text);
  kept.get(body).then(function (bytes) {
    if (!player.loading) return;
    if (bytes) {
      playAnswer(body, bytes);
      return;
    }
    request.fetchSpeech(body).then(function (answer) {
      player.keeping = kept.put(body, answer);
      if (player.loading) playAnswer(body, answer);
    }, function (failure) {
      if (!player.loading) return;
      var voice = localVoice.chineseVoice();
      if (voice) {
        readLocally(voice, text);
        return;
      }
      failSpeech(request.needsNetwork(failure) ? scriptMode.shown(request.NEEDS_NETWORK) : request.UNAVAILABLE);
    });
  });
}

function onSpeechClick(event) {
  event.preventDefault();
  if (!player.audio) makeAudio();
  if (player.loading) return;
  if (player.playing) {
    resetPlayer();
    return;
  }
  var source = player.audio.src;
  if (source && !isWarmUp() && source.indexOf('data:') !== 0) {
    startPlayback();
    return;
  }
  var text = $.trim(request.pageText(document));
  if (Array.from(text).length < request.MIN_TEXT_LENGTH) {
    window.alert('正文内容太少，无法播报。');
    return;
  }
  // Playing inside the click lets the web view play the same element later, without a gesture.
  player.audio.src = WARM_UP_CLIP;
  Promise.resolve(player.audio.play()).then(null, function () { console.log('预热静音忽略'); });
  player.loading = true;
  showPlayerState();
  requestSpeech(text);
}

export { onSpeechClick };
