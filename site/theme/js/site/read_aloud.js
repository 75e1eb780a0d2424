// Read-aloud: the toolbar's speaker button sends the page's text to the speech service (the
// primary endpoint, then the fallback) and plays the MP3 it answers.
(function (site) {
  'use strict';
  var $ = window.jQuery;

  // Speech service of read-aloud: endpoints in the order they are tried, and the bearer token.
  // The site build fills these in from its speech settings.
  var SPEECH_ENDPOINTS = ['@QUENLOR_SPEECH_PRIMARY@', '@QUENLOR_SPEECH_FALLBACK@'];
  var SPEECH_TOKEN = '@QUENLOR_SPEECH_TOKEN@';

  var SPEECH_TEMPLATE = {
    model: 'tts-1',
    voice: 'zh-CN-YunjianNeural',
    style: 'narration-relaxed',
    role: 'YoungAdultFemale',
    styleDegree: 1.5,
    speed: 1,
    pitch: 0.95,
    cleaning_options: {
      remove_markdown: true,
      remove_emoji: true,
      remove_urls: true,
      remove_line_breaks: false,
    },
  };
  var MIN_TEXT_LENGTH = 5;
  var NEEDS_NETWORK = '语音播报需要网络连接，请联网后再试。';
  var EMOJI = new RegExp('[\\u{1F300}-\\u{1F9FF}\\u{2600}-\\u{26FF}\\u{2700}-\\u{27BF}' +
    '\\u{1F1E6}-\\u{1F1FF}\\u{1F191}-\\u{1F251}\\u{1F004}\\u{1F0CF}\\u{1F170}-\\u{1F171}' +
    '\\u{1F17E}-\\u{1F17F}\\u{1F18E}\\u{3030}\\u{2B50}\\u{2B55}\\u{2934}-\\u{2935}' +
    '\\u{2B05}-\\u{2B07}\\u{2B1B}-\\u{2B1C}\\u{3297}\\u{3299}\\u{303D}\\u{00A9}\\u{00AE}' +
    '\\u{2122}\\u{23F3}\\u{24C2}\\u{23E9}-\\u{23EF}\\u{25B6}\\u{23F8}-\\u{23FA}]', 'gu');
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

  var player = { audio: null, loading: false, playing: false, icon: null };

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
  }

  function resetPlayer() {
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
      if (!isWarmUp()) resetPlayer();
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

  function pageText() {
    var section = $('.markdown-section').first();
    if (!section.length) return $(document.body).text();
    var copy = section.clone();
    copy.find('.sa-last-update-time, details').remove();
    return copy.text().replace(EMOJI, '');
  }

  // The button shows its idle state before the alert holds the page, so the reader is not left
  // looking at the spinner behind it.
  function failSpeech(message) {
    resetPlayer();
    window.requestAnimationFrame(function () {
      window.setTimeout(function () { window.alert(message); }, 0);
    });
  }

  // `answered` says whether any endpoint gave an answer (an HTTP error); when none did, every
  // request failed on the network (offline, they all do at once) and the reader is told to
  // connect rather than to wait. The requests are tried even when the browser believes it is
  // offline: its belief can be wrong, and a request that fails costs nothing.
  function requestSpeech(index, text, answered) {
    if (index >= SPEECH_ENDPOINTS.length) {
      var offline = !answered || navigator.onLine === false;
      failSpeech(offline ? site.scriptMode.shown(NEEDS_NETWORK) : '语音服务暂时不可用，请稍后再试。');
      return;
    }
    var address = SPEECH_ENDPOINTS[index];
    var request = JSON.parse(JSON.stringify(SPEECH_TEMPLATE));
    request.input = text;
    var answer = null;
    fetch(address, {
      method: 'POST',
      headers: { 'Authorization': 'Bearer ' + SPEECH_TOKEN, 'Content-Type': 'application/json' },
      body: JSON.stringify(request),
    }).then(function (response) {
      answer = response;
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response.arrayBuffer();
    }).then(function (body) {
      if (!player.loading) return;
      player.audio.src = URL.createObjectURL(new Blob([body], { type: 'audio/mpeg' }));
      player.audio.load();
      startPlayback();
    }, function (error) {
      console.error('接口 ' + address + ' 失败:', error);
      requestSpeech(index + 1, text, answered || answer !== null);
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
    var text = $.trim(pageText());
    if (Array.from(text).length < MIN_TEXT_LENGTH) {
      window.alert('正文内容太少，无法播报。');
      return;
    }
    // Playing inside the click lets the web view play the same element later, without a gesture.
    player.audio.src = WARM_UP_CLIP;
    Promise.resolve(player.audio.play()).then(null, function () { console.log('预热静音忽略'); });
    player.loading = true;
    showPlayerState();
    requestSpeech(0, text, false);
  }

  // The toolbar's button, once the book runtime has started.
  function addButton() {
    var gitbook = window.gitbook;
    if (!gitbook.toolbar) return;
    gitbook.toolbar.createButton({
      icon: 'fa fa-volume-up',
      label: '语音播报',
      text: '',
      position: 'left',
      onClick: onSpeechClick,
    });
  }

  site.readAloud = { addButton: addButton };
})(window.quenlorSite);
