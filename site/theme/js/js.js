// The reading site's own script: the book-like menu and previous/next navigation, scroll
// memory, the search overlay, the script-mode toggle (simplified/traditional) and read-aloud.
//
// It runs at the end of the body, before the book runtime (book.js, theme.js) exists: work that
// needs the runtime is queued on `window.gitbook`, a plain array that the runtime takes over and
// runs when the document is ready.
(function () {
  'use strict';

  // jQuery 1.12.4 from the page head. The book runtime later installs its own bundled jQuery as
  // window.$, so this script keeps a reference to the one it was written against.
  var $ = window.jQuery;
  var queue = window.gitbook = window.gitbook || [];

  // Speech service of read-aloud: endpoints in the order they are tried, and the bearer token.
  // The site build fills these in from its speech settings.
  var SPEECH_ENDPOINTS = ['@QUENLOR_SPEECH_PRIMARY@', '@QUENLOR_SPEECH_FALLBACK@'];
  var SPEECH_TOKEN = '@QUENLOR_SPEECH_TOKEN@';

  var SIDEBAR_KEY = 'sidebarScrollPos';
  var PAGE_KEY = 'scrollPos-' + location.pathname;
  var MODE_KEY = 'gitbook-opencc-mode';
  var SAVE_DELAY_MS = 100;
  var HEADER_KEEP_PX = 50;

  function storageGet(key) {
    try { return window.localStorage.getItem(key); } catch (e) { return null; }
  }

  function storageSet(key, value) {
    try { window.localStorage.setItem(key, value); } catch (e) { /* storage full or disabled */ }
  }

  // ---------------------------------------------------------------- menu and navigation

  function indexMenu() {
    $('.summary li').each(function (i) { this.id = 'wzlist' + i; });
  }

  function openCurrentBranch() {
    var current = $('.summary li.current-menu-item');
    if (!current.length) return;
    current.parents('ul').show();
    current.parents('li').filter(function () { return $(this).children('ul').length > 0; }).addClass('open');
  }

  function restoreScrollOffsets() {
    var sidebar = storageGet(SIDEBAR_KEY);
    if (sidebar) {
      // After the runtime's queued start has opened the sidebar.
      setTimeout(function () { $('.book-summary').scrollTop(parseInt(sidebar, 10) || 0); }, 0);
    }
    // On load the page height is final (images, fonts). The runtime's start moves the focus to
    // the page, which scrolls it, and may still be queued when load comes: going through the
    // queue restores the offset after it either way.
    $(window).on('load', function () {
      var page = storageGet(PAGE_KEY);
      if (!page) return;
      var restore = function () { $('.book-body').scrollTop(parseInt(page, 10) || 0); };
      if (window.gitbook && !$.isArray(window.gitbook)) window.gitbook.push(restore);
      else restore();
    });
  }

  function saveOnScroll(selector, key) {
    var timer = null;
    $(selector).on('scroll', function () {
      var element = this;
      clearTimeout(timer);
      timer = setTimeout(function () {
        storageSet(key, String(Math.round($(element).scrollTop())));
      }, SAVE_DELAY_MS);
    });
  }

  // A closed branch unfolds without leaving the page; an open one navigates to its list page
  // while it folds.
  function bindFolding() {
    $('.summary li:has(ul) > a').on('click', function (event) {
      var link = $(this);
      var entry = link.parent();
      if (!entry.hasClass('open') || link.attr('href') === '#') event.preventDefault();
      entry.toggleClass('open');
      entry.children('ul').slideToggle(400);
    });
  }

  function menuTarget(index) {
    var href = $('#wzlist' + index).children('a').attr('href');
    return href && href !== '#' ? href : null;
  }

  function setNeighbours() {
    var current = $('.summary li.current-menu-item').last();
    if (!current.length) return;
    var n = parseInt(current.attr('id').replace('wzlist', ''), 10);
    var next = null;
    for (var k = n + 1; !next && document.getElementById('wzlist' + k); k++) next = menuTarget(k);
    var prev = null;
    for (var j = n - 1; !prev && j >= 0; j--) prev = menuTarget(j);
    $('#xiayige').attr('href', next || '#');
    $('#shangyige').attr('href', prev || '#');
  }

  function onArrowKey(event) {
    var target = event.target;
    if (target && (target.nodeName === 'INPUT' || target.nodeName === 'TEXTAREA')) return;
    var arrow = event.key === 'ArrowRight' ? '#xiayige' : event.key === 'ArrowLeft' ? '#shangyige' : null;
    if (!arrow) return;
    event.preventDefault();
    // The runtime's own left/right bindings would start an in-place load of the same target at
    // the same moment, and a page loaded in place never runs this start sequence; a full load
    // alone keeps the menu, arrows and scroll memory right.
    event.stopImmediatePropagation();
    var href = $(arrow).attr('href');
    if (href) window.location.assign(href);
  }

  function bindHeaderHiding() {
    var last = 0;
    $('.book-body').on('scroll', function () {
      var top = $(this).scrollTop();
      if (top < 0) return;
      if (top > last && top > HEADER_KEEP_PX) $('.book-header').addClass('header-hidden');
      else if (top < last) $('.book-header').removeClass('header-hidden');
      last = top;
    });
  }

  function onDocumentReady() {
    indexMenu();
    openCurrentBranch();
    restoreScrollOffsets();
    saveOnScroll('.book-summary', SIDEBAR_KEY);
    saveOnScroll('.book-body', PAGE_KEY);
    bindFolding();
    setNeighbours();
  }

  function fragmentTarget() {
    var fragment = location.hash.slice(1);
    if (!fragment) return null;
    var target = document.getElementById(fragment);
    if (!target) {
      try { target = document.getElementById(decodeURIComponent(fragment)); } catch (e) { /* bad escape */ }
    }
    return target;
  }

  function startRuntime() {
    // The runtime's start moves the focus to the page, and the focus scrolls the page so that
    // its top (under the sticky header) is at the window's top edge; the reading settings it
    // applies also move the text. Keep the page at the top, or bring the heading that the
    // address's fragment names back into view.
    var body = $('.book-body');
    var top = body.scrollTop();
    window.gitbook.page.hasChanged({
      page: {},
      file: {},
      book: {},
      gitbook: {},
      basePath: '.',
      config: { pluginsConfig: { fontsettings: { theme: 'white', family: 'sans', size: 2 } } },
    });
    var target = fragmentTarget();
    if (target) target.scrollIntoView();
    else body.scrollTop(top);
  }

  // ---------------------------------------------------------------- search overlay

  function setUpSearch() {
    try {
      new window.PagefindUI({ element: '#search', showSubResults: true, processTerm: simplifiedQuery });
    } catch (error) {
      console.error('搜索组件加载失败:', error);
    }
    var trigger = $('#trigger-search');
    var overlay = $('#search-overlay');
    var closeButton = $('#close-search-btn');
    function openSearch() {
      overlay.addClass('visible');
      $('#search .pagefind-ui__search-input').focus();
    }
    function closeSearch() {
      overlay.removeClass('visible');
    }
    trigger.on('click', openSearch);
    closeButton.on('click', closeSearch);
    overlay.on('click', function (event) { if (event.target === this) closeSearch(); });
    $(document).on('keydown', function (event) {
      if (event.key === 'Escape' && overlay.hasClass('visible')) closeSearch();
    });
  }

  // The index holds the pages as delivered, in simplified characters; a reader in traditional
  // mode types what the page shows, so the query is converted back whenever OpenCC is at hand.
  function simplifiedQuery(term) {
    var converters = makeConverters();
    return converters ? converters.cn(term) : term;
  }

  function onWindowContentLoaded() {
    if (navigator.userAgent.toLowerCase().indexOf('tervalon') !== -1) {
      var follow = document.getElementById('app');
      if (follow) follow.style.display = 'none';
    }
    setUpSearch();
  }

  // ---------------------------------------------------------------- script mode

  var SKIPPED = { SCRIPT: 1, STYLE: 1, CODE: 1, PRE: 1, TEXTAREA: 1, INPUT: 1, I: 1, BUTTON: 1 };
  var converterPair = null;
  var libraryLoad = null;  // pending fetch of full.js

  function makeConverters() {
    if (!converterPair && window.OpenCC) {
      converterPair = {
        tw: window.OpenCC.Converter({ from: 'cn', to: 'tw' }),
        cn: window.OpenCC.Converter({ from: 'tw', to: 'cn' }),
      };
    }
    return converterPair;
  }

  function libraryAddress() {
    var scripts = document.getElementsByTagName('script');
    for (var i = 0; i < scripts.length; i++) {
      var src = scripts[i].getAttribute('src');
      if (src && src.indexOf('js.js') !== -1) return src.slice(0, src.lastIndexOf('/') + 1) + 'full.js';
    }
    return 'full.js';
  }

  // Resolves once the converters exist; rejects (after telling the reader) if full.js cannot
  // be fetched or run. A later call tries again.
  function ensureLibrary() {
    if (makeConverters()) return $.Deferred().resolve().promise();
    if (libraryLoad) return libraryLoad;
    var address = libraryAddress();
    libraryLoad = $.ajax({ url: address, dataType: 'script', cache: true })
      .then(function () {
        libraryLoad = null;
        if (!makeConverters()) return $.Deferred().reject().promise();
      })
      .then(null, function () {
        libraryLoad = null;
        console.error('无法加载: ' + address);
        window.alert('繁简转换组件加载失败，请检查网络。');
        return $.Deferred().reject().promise();
      });
    return libraryLoad;
  }

  function convertTree(node, convert) {
    for (var child = node.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === 3) {
        if ($.trim(child.nodeValue)) child.nodeValue = convert(child.nodeValue);
      } else if (child.nodeType === 1 && !SKIPPED[child.nodeName]) {
        convertTree(child, convert);
      }
    }
  }

  function convertPage(mode) {
    if (!converterPair) return;
    var convert = converterPair[mode];
    ['.book-summary', '.page-inner', '.book-header h1'].forEach(function (selector) {
      $(selector).each(function () { convertTree(this, convert); });
    });
    document.title = convert(document.title);
  }

  function storedMode() {
    return storageGet(MODE_KEY) === 'tw' ? 'tw' : 'cn';
  }

  function modeLabel(mode) {
    return mode === 'tw' ? '简' : '繁';
  }

  function onScriptModeClick(event) {
    event.preventDefault();
    if (libraryLoad) return;  // the first toggle is still fetching the library
    var button = $('.opencc-btn');
    if (!makeConverters()) button.html('<i class="fa fa-spinner fa-spin"></i>');
    ensureLibrary().then(function () {
      var mode = storedMode() === 'cn' ? 'tw' : 'cn';
      convertPage(mode);
      button.text(modeLabel(mode));
      storageSet(MODE_KEY, mode);
    }, function () {
      button.text(modeLabel(storedMode()));
    });
  }

  function setUpScriptMode() {
    var gitbook = window.gitbook;
    if (!gitbook.toolbar) return;
    var mode = storedMode();
    gitbook.toolbar.createButton({
      label: '繁/简切换',
      text: modeLabel(mode),
      className: 'opencc-btn',
      position: 'left',
      onClick: onScriptModeClick,
    });
    if (mode === 'tw') {
      ensureLibrary().then(function () { setTimeout(function () { convertPage('tw'); }, 100); });
    }
  }

  // ---------------------------------------------------------------- read-aloud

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

  function requestSpeech(index, text) {
    if (index >= SPEECH_ENDPOINTS.length) {
      window.alert('语音服务暂时不可用，请稍后再试。');
      resetPlayer();
      return;
    }
    var address = SPEECH_ENDPOINTS[index];
    var request = JSON.parse(JSON.stringify(SPEECH_TEMPLATE));
    request.input = text;
    fetch(address, {
      method: 'POST',
      headers: { 'Authorization': 'Bearer ' + SPEECH_TOKEN, 'Content-Type': 'application/json' },
      body: JSON.stringify(request),
    }).then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response.arrayBuffer();
    }).then(function (body) {
      if (!player.loading) return;
      player.audio.src = URL.createObjectURL(new Blob([body], { type: 'audio/mpeg' }));
      player.audio.load();
      startPlayback();
    }, function (error) {
      console.error('接口 ' + address + ' 失败:', error);
      requestSpeech(index + 1, text);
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
    requestSpeech(0, text);
  }

  function setUpReadAloud() {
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

  // ---------------------------------------------------------------- start

  $(onDocumentReady);
  queue.push(startRuntime);
  window.addEventListener('DOMContentLoaded', onWindowContentLoaded);
  $(document).on('keydown', onArrowKey);
  queue.push(setUpReadAloud);
  queue.push(setUpScriptMode);
  bindHeaderHiding();
})();
