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
    // After the runtime's queued start has opened the sidebar. One offset serves the whole
    // site, so on another page it can leave the current entry out of sight: bring it back.
    setTimeout(function () {
      var summary = $('.book-summary');
      if (sidebar) summary.scrollTop(parseInt(sidebar, 10) || 0);
      revealCurrentEntry(summary[0]);
    }, 0);
    // On load the page height is final (images, fonts). The runtime's start moves the focus to
    // the page, which scrolls it, and may still be queued when load comes: going through the
    // queue restores the offset after it either way. An address that names a heading, or a
    // search result whose words are marked, is opened where it points, not where it was left.
    $(window).on('load', function () {
      var restore = function () {
        var target = fragmentTarget();
        if (target) {
          target.scrollIntoView();
          return;
        }
        if (highlightTerms().length) return;
        var page = storageGet(PAGE_KEY);
        if (page) $('.book-body').scrollTop(parseInt(page, 10) || 0);
      };
      if (window.gitbook && !$.isArray(window.gitbook)) window.gitbook.push(restore);
      else restore();
    });
  }

  function revealCurrentEntry(summary) {
    var entry = $('.summary li.current-menu-item > a').last()[0];
    if (!summary || !entry) return;
    var box = summary.getBoundingClientRect();
    var item = entry.getBoundingClientRect();
    if (item.top >= box.top && item.bottom <= box.bottom) return;
    summary.scrollTop += item.top - box.top - Math.max(0, (box.height - item.height) / 2);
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

  function hasTarget(href) {
    return !!href && href !== '#';
  }

  // An arrow without a target would only reload the page (or add an empty fragment): it is
  // shown disabled and out of the way.
  function markArrows() {
    $('#shangyige, #xiayige').each(function () {
      var disabled = !hasTarget($(this).attr('href'));
      $(this).toggleClass('navigation-disabled', disabled);
      if (disabled) $(this).attr({ 'aria-disabled': 'true', tabindex: '-1' });
      else $(this).removeAttr('aria-disabled tabindex');
    });
  }

  function setNeighbours() {
    var current = $('.summary li.current-menu-item').last();
    if (current.length) {
      var n = parseInt(current.attr('id').replace('wzlist', ''), 10);
      var next = null;
      for (var k = n + 1; !next && document.getElementById('wzlist' + k); k++) next = menuTarget(k);
      var prev = null;
      for (var j = n - 1; !prev && j >= 0; j--) prev = menuTarget(j);
      $('#xiayige').attr('href', next || '#');
      $('#shangyige').attr('href', prev || '#');
    }
    markArrows();
  }

  function isTypingTarget(target) {
    if (!target || target.nodeType !== 1) return false;
    var name = target.nodeName;
    return name === 'INPUT' || name === 'TEXTAREA' || name === 'SELECT' || target.isContentEditable;
  }

  function searchOpen() {
    return $('#search-overlay').hasClass('visible');
  }

  // The site's keys, bound before the book runtime's so that they can keep its bindings from
  // acting too. Nothing here fires while the reader types in a field, and while the search
  // overlay is open its keys belong to it.
  function onKey(event) {
    var key = event.key;
    var arrow = key === 'ArrowRight' ? '#xiayige' : key === 'ArrowLeft' ? '#shangyige' : null;
    if (arrow && (searchOpen() || $(event.target).closest('#search-overlay').length)) {
      // The text cursor still moves in the field; the page behind stays where it is.
      event.stopImmediatePropagation();
      return;
    }
    if (isTypingTarget(event.target)) return;
    if (arrow) {
      event.preventDefault();
      // The runtime's own left/right bindings would start an in-place load of the same target
      // at the same moment, and a page loaded in place never runs this start sequence; a full
      // load alone keeps the menu, arrows and scroll memory right.
      event.stopImmediatePropagation();
      var href = $(arrow).attr('href');
      if (hasTarget(href)) window.location.assign(href);
      return;
    }
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (key === 'Escape') {
      closeKeysHelp();
      $('.book-header .dropdown-menu.open').removeClass('open');
      clearHighlights();
      return;
    }
    if (searchOpen()) return;
    if (key === '?') {
      event.preventDefault();
      toggleKeysHelp();
    } else if (key === '/' || key === 's' || key === 'S') {
      // Cancelled so that the key is not typed into the field that takes the focus, and kept
      // from the runtime, whose "s" would fold the sidebar as well.
      event.preventDefault();
      event.stopImmediatePropagation();
      closeKeysHelp();
      openSearch();
    } else if (key === 'f' || key === 'F') {
      // The reading settings: the runtime's dropdown opens on a click of its toggle.
      var toggle = $('.book-header .font-settings .toggle-dropdown')[0];
      if (toggle) {
        event.preventDefault();
        closeKeysHelp();
        toggle.click();
      }
    }
  }

  // ---------------------------------------------------------------- keys overlay

  var KEYS = [
    ['←  →', '上一篇 / 下一篇'],
    ['/  s', '搜索'],
    ['Esc', '关闭搜索或本窗'],
    ['f', '阅读设置（字号、字体、颜色）'],
    ['?', '显示本窗'],
  ];
  var keysHelp = null;

  function keysHelpOpen() {
    return !!keysHelp && keysHelp.hasClass('visible');
  }

  function closeKeysHelp() {
    if (keysHelp) keysHelp.removeClass('visible');
  }

  function toggleKeysHelp() {
    if (!keysHelp) {
      keysHelp = $('<div id="keys-overlay" role="dialog" aria-label="快捷键"></div>');
      var list = $('<dl></dl>');
      KEYS.forEach(function (row) {
        list.append($('<dt></dt>').text(row[0]), $('<dd></dd>').text(row[1]));
      });
      keysHelp.append($('<h2></h2>').text('快捷键'), list);
      keysHelp.on('click', closeKeysHelp);
      $(document.body).append(keysHelp);
    }
    keysHelp.toggleClass('visible');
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
    applyStoredMode();
    indexMenu();
    openCurrentBranch();
    restoreScrollOffsets();
    saveOnScroll('.book-summary', SIDEBAR_KEY);
    saveOnScroll('.book-body', PAGE_KEY);
    bindFolding();
    setNeighbours();
    bindFragmentLinks();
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
    quietSectionTracker(body[0]);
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

  // The runtime's section tracker follows the menu's "chapter" entries of its own page; this
  // menu has none, and the tracker then fails on every scroll to the page's end (where it
  // looks for the last of them). Its handler, bound to the scroll container by the runtime's
  // start and again on every resize, is kept from running by this listener, bound before it.
  function quietSectionTracker(container) {
    if (!container || container.quenlorQuiet) return;
    container.quenlorQuiet = true;
    container.addEventListener('scroll', function (event) { event.stopImmediatePropagation(); });
  }

  // Heading anchors are fragment links inside the page, which the runtime's in-place loader
  // would take over and then fail on (it reads the percent-encoded fragment as a selector).
  // The browser's own fragment navigation does what is wanted: the address changes, history
  // gets an entry and the heading comes into view below the sticky header.
  function bindFragmentLinks() {
    $('.book-body').on('click', '.page-inner a[href^="#"]', function (event) {
      event.stopPropagation();
    });
  }

  // ---------------------------------------------------------------- search overlay

  // Result links carry the query's words under this parameter; the page they open marks them.
  var HIGHLIGHT_PARAM = 'pagefind-highlight';
  var searchUi = null;
  var rerunSearch = false;  // a query was searched before the converter it needed had loaded
  // What the kit shows of a search: results on its first page, words of context around a hit.
  var RESULTS_SHOWN = 5;
  var EXCERPT_WORDS = 12;
  // How the kit asks the engine for a search when no filter is chosen (the site has none).
  var SEARCH_SETTINGS = { filters: {} };
  // Chinese text of the kind a query holds, for warming up the word segmenter.
  var WARM_UP_TEXT = '圣别的生命';
  var engineLoad = null;
  var warmedUp = false;
  var searchAheadTimer = null;
  var SEARCH_AHEAD_SETTLE_MS = 40;  // keystrokes closer together than this begin one search

  function openSearch() {
    $('#search-overlay').addClass('visible');
    $('#search .pagefind-ui__search-input').focus();
    warmUpSearch();
  }

  // The folder of the kit's engine: search/pagefind.js beside this script (search_ahead.js in
  // the sources), which hands the kit the searches begun here (see there).
  function engineFolder() {
    return themeScriptFolder() + 'search/';
  }

  // The engine module, the very one the kit imports (a module is loaded once per page), so that
  // searches begun here land in the kit's own worker, index chunks and page fragments.
  function searchEngine() {
    if (!engineLoad) {
      engineLoad = import(engineFolder() + 'pagefind.js');
      engineLoad.catch(function () { engineLoad = null; });  // the kit reports the failure itself
    }
    return engineLoad;
  }

  // The engine cuts a Chinese query into words with the browser's word segmenter, whose data
  // are loaded on first use and kept by the web process, which the engine's worker shares:
  // used once when a search is near, the segmenter is ready by the time the first query comes.
  // The engine itself runs one search that loads nothing a later search would not have
  // (search_ahead.js says why), so that its first real one is not its slow first. Begun when the
  // pointer reaches the search field, it has the time until the click and the first keystrokes.
  // Only a reader about to search pays for it: most pages are read without one.
  function warmUpSearch() {
    if (warmedUp) return;
    warmedUp = true;
    setTimeout(function () {  // off the path of the event that asked for it
      if (window.Intl && Intl.Segmenter) {
        Array.from(new Intl.Segmenter('zh-CN', { granularity: 'word' }).segment(WARM_UP_TEXT));
      }
      searchEngine().then(function (engine) {
        engine.warmUp();
      }).catch(function () { /* the kit's own search reports what is wrong */ });
    }, 0);
  }

  // While the kit waits out its debounce, the query it has just preloaded is searched here, the
  // way the kit will ask for it, and the results the kit shows first are fetched; when the
  // debounce ends the kit is handed that search and shows it at once. A query that the
  // traditional-to-simplified conversion changes is left to the kit: searching its simplified
  // form here would load index chunks the kit had not asked for (see search_ahead.js).
  function searchAhead(value) {
    clearTimeout(searchAheadTimer);
    searchAheadTimer = setTimeout(function () {
      var convert = converter('cn');
      if (!value || (convert && convert(value) !== value)) return;
      searchEngine().then(function (engine) {
        return engine.searchAhead(value, SEARCH_SETTINGS, RESULTS_SHOWN);
      }).catch(function () { /* the kit's own search reports what is wrong */ });
    }, SEARCH_AHEAD_SETTLE_MS);
  }

  function closeSearch() {
    $('#search-overlay').removeClass('visible');
  }

  // The trigger's form names this handler. The field is read-only, so a submission comes only
  // from Enter on it: that opens the search, and the form itself never goes anywhere.
  window._submit = function () { openSearch(); };

  function setUpSearch() {
    try {
      searchUi = new window.PagefindUI({
        element: '#search',
        showSubResults: true,
        bundlePath: engineFolder(),
        pageSize: RESULTS_SHOWN,
        excerptLength: EXCERPT_WORDS,
        // The site's results have no pictures worth a column of their own.
        showImages: false,
        highlightParam: HIGHLIGHT_PARAM,
        processTerm: simplifiedQuery,
      });
    } catch (error) {
      console.error('搜索组件加载失败:', error);
    }
    var overlay = $('#search-overlay');
    $('#trigger-search').on('click', openSearch);
    // A reader who points at the search field or tabs to it is about to search: a head start.
    $('#book-search-input').on('mouseenter focusin', warmUpSearch);
    $('#search').on('input', '.pagefind-ui__search-input', function () { searchAhead(this.value); });
    $('#book-search-input form').on('submit', function (event) { event.preventDefault(); });
    $('#close-search-btn').on('click', closeSearch);
    overlay.on('click', function (event) { if (event.target === this) closeSearch(); });
    $(document).on('keydown', function (event) {
      if (event.key === 'Escape' && overlay.hasClass('visible')) closeSearch();
    });
  }

  // The index holds the pages as delivered, in simplified characters; a reader in traditional
  // mode types what the page shows, so the query is converted back. In that mode the converter
  // is on its way from the page's start; a search that comes before it is run again when it
  // is there, so that it finds what it would have found a moment later.
  function simplifiedQuery(term) {
    var convert = converter('cn');
    if (convert) return convert(term);
    if (storedMode() === 'tw') rerunSearch = true;
    return term;
  }

  function rerunEarlySearch() {
    if (!rerunSearch || !searchUi) return;
    rerunSearch = false;
    // New (empty) filters make the kit search its current query again.
    searchUi.triggerFilters({});
  }

  // ---------------------------------------------------------------- marked search words

  function highlightTerms() {
    if (!window.URLSearchParams) return [];
    return new URLSearchParams(location.search).getAll(HIGHLIGHT_PARAM).filter(function (term) {
      return $.trim(term) !== '';
    });
  }

  // Marks the words of the search that opened this page, in the script the page now shows,
  // and brings the first into view unless the address names a heading.
  function markSearchWords() {
    var terms = highlightTerms();
    if (!terms.length) return;
    var shown = storedMode() === 'tw' ? converter('tw') : null;
    if (shown) terms = terms.map(shown);
    import('/pagefind/pagefind-highlight.js').then(function (module) {
      var Kit = module.default || window.PagefindHighlight;
      // The kit reads the words from the address; here they come converted.
      var Highlight = class extends Kit {
        getHighlightParams() { return terms; }
      };
      new Highlight({
        highlightParam: HIGHLIGHT_PARAM,
        markContext: '.page-inner',
        markOptions: { className: 'pagefind-highlight', exclude: ['.anchorjs-link'] },
        addStyles: false,
      });
      var first = $('.page-inner mark.pagefind-highlight')[0];
      if (first && !fragmentTarget()) first.scrollIntoView({ block: 'center' });
    }, function (error) {
      console.error('搜索词标记失败:', error);
    });
  }

  function clearHighlights() {
    $('mark.pagefind-highlight').each(function () {
      var parent = this.parentNode;
      while (this.firstChild) parent.insertBefore(this.firstChild, this);
      parent.removeChild(this);
      parent.normalize();
    });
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
  var CONVERSIONS = { tw: { from: 'cn', to: 'tw' }, cn: { from: 'tw', to: 'cn' } };
  var converters = {};  // made on first use: building one takes time the other may not need
  var libraryLoad = null;  // pending load of full.js

  function converter(mode) {
    if (!converters[mode] && window.OpenCC) converters[mode] = window.OpenCC.Converter(CONVERSIONS[mode]);
    return converters[mode] || null;
  }

  // The folder this script was loaded from, where the theme's other scripts are.
  function themeScriptFolder() {
    var scripts = document.getElementsByTagName('script');
    for (var i = 0; i < scripts.length; i++) {
      var src = scripts[i].getAttribute('src');
      if (src && src.indexOf('js.js') !== -1) return src.slice(0, src.lastIndexOf('/') + 1);
    }
    return '';
  }

  function libraryAddress() {
    return themeScriptFolder() + 'full.js';
  }

  // The load that early.js started in the head for a reader in traditional mode, if any; it is
  // taken once, so that a retry after a failure fetches afresh.
  function earlyLoad() {
    var started = window.quenlorConverterLoad;
    window.quenlorConverterLoad = null;
    if (!started) return null;
    var deferred = $.Deferred();
    started.then(function () { deferred.resolve(); }, function () { deferred.reject(); });
    return deferred.promise();
  }

  // Resolves once OpenCC is there; rejects (after telling the reader) if full.js cannot be
  // fetched or run. Callers chained while it loads run in the order they were chained. A
  // later call after a failure tries again.
  function ensureLibrary() {
    if (window.OpenCC) return $.Deferred().resolve().promise();
    if (libraryLoad) return libraryLoad;
    var address = libraryAddress();
    var load = earlyLoad() || $.ajax({ url: address, dataType: 'script', cache: true });
    libraryLoad = load
      .then(function () {
        libraryLoad = null;
        if (!window.OpenCC) return $.Deferred().reject().promise();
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
    var convert = converter(mode);
    if (!convert) return;
    ['.book-summary', '.page-inner', '.book-header h1'].forEach(function (selector) {
      $(selector).each(function () { convertTree(this, convert); });
    });
    document.title = convert(document.title);
  }

  // early.js keeps the page hidden while a traditional page waits for its conversion.
  function revealPage() {
    $(document.documentElement).removeClass('opencc-pending');
  }

  function storedMode() {
    return storageGet(MODE_KEY) === 'tw' ? 'tw' : 'cn';
  }

  function modeLabel(mode) {
    return mode === 'tw' ? '简' : '繁';
  }

  // A click while the library loads shows the spinner and takes effect when it has loaded.
  function onScriptModeClick(event) {
    event.preventDefault();
    var button = $('.opencc-btn');
    if (!window.OpenCC) button.html('<i class="fa fa-spinner fa-spin"></i>');
    ensureLibrary().then(function () {
      var mode = storedMode() === 'cn' ? 'tw' : 'cn';
      convertPage(mode);
      button.text(modeLabel(mode));
      storageSet(MODE_KEY, mode);
      rerunEarlySearch();
    }, function () {
      button.text(modeLabel(storedMode()));
    });
  }

  // At document ready, before the runtime starts: a traditional page is converted as soon as
  // the library is there (usually already, early.js fetched it from the head), and only then
  // shown. The search words are marked in the script the page ends up in.
  function applyStoredMode() {
    if (storedMode() !== 'tw') {
      revealPage();
      markSearchWords();
      return;
    }
    ensureLibrary().then(function () {
      convertPage('tw');
      rerunEarlySearch();
    }).always(function () {
      revealPage();
      markSearchWords();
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
    // Still loading for the page's own conversion: show that, and the label once it is done
    // (the way the toolbar wrote it, after a blank).
    if (libraryLoad) {
      $('.opencc-btn').html('<i class="fa fa-spinner fa-spin"></i>');
      libraryLoad.always(function () { $('.opencc-btn').text(' ' + modeLabel(storedMode())); });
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
  $(document).on('keydown', onKey);
  queue.push(setUpReadAloud);
  queue.push(setUpScriptMode);
  bindHeaderHiding();
})();
