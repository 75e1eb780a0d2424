// "下载本周" on day pages: fetches and keeps the read-aloud answers of the six day pages of this
// lesson group, one request at a time, so that the week can be listened to offline. Pages whose
// answer is kept already are not asked for again; a click while it runs cancels it.
(function (site) {
  'use strict';
  var $ = window.jQuery;
  var LABEL = '下载本周';
  var running = null;  // the AbortController of the download under way

  // The day pages of this page's lesson group, from the menu, where the page's own entry sits
  // among its five siblings.
  function weekPages() {
    var current = $('.book-summary li.current-menu-item.menu-item-object-post').first();
    return current.parent().children('li.menu-item-object-post').children('a').map(function () {
      return this.href;
    }).get();
  }

  function showButton(icon, text) {
    var link = $('a.read-aloud-week');
    link.empty().append($('<i class="fa"></i>').addClass(icon), document.createTextNode(' ' + site.scriptMode.shown(text)));
  }

  // The text that the page itself would send, in the script mode the reader sees it in.
  function textOf(html) {
    var doc = new DOMParser().parseFromString(html, 'text/html');
    return site.scriptMode.shown($.trim(site.readAloudRequest.pageText(doc)));
  }

  function keepPage(address, signal) {
    return fetch(address, { signal: signal }).then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status);
      return response.text();
    }).then(function (html) {
      var text = textOf(html);
      if (Array.from(text).length < site.readAloudRequest.MIN_TEXT_LENGTH) return null;
      var body = site.readAloudRequest.requestBody(text);
      return site.readAloudCache.has(body).then(function (kept) {
        if (kept) return null;
        return site.readAloudRequest.fetchSpeech(body, signal).then(function (answer) {
          return site.readAloudCache.put(body, answer);
        });
      });
    });
  }

  function download() {
    var pages = weekPages();
    var controller = running = new AbortController();
    var finished = 0;
    showButton('fa-spinner fa-spin', '0/' + pages.length);
    pages.reduce(function (previous, address) {
      return previous.then(function () {
        if (controller.signal.aborted) throw new Error('cancelled');
        return keepPage(address, controller.signal).then(function () {
          finished += 1;
          if (!controller.signal.aborted) showButton('fa-spinner fa-spin', finished + '/' + pages.length);
        });
      });
    }, Promise.resolve()).then(function () {
      running = null;
      showButton('fa-check', '已下载');
    }, function (failure) {
      running = null;
      showButton('fa-download', LABEL);
      if (controller.signal.aborted) return;
      var request = site.readAloudRequest;
      window.alert(site.scriptMode.shown(request.needsNetwork(failure) ? request.NEEDS_NETWORK : request.UNAVAILABLE));
    });
  }

  function onClick(event) {
    event.preventDefault();
    if (running) running.abort();
    else download();
  }

  // The toolbar's button, once the book runtime has started; on day pages only.
  function addButton() {
    var gitbook = window.gitbook;
    if (!gitbook.toolbar || weekPages().length < 2) return;
    gitbook.toolbar.createButton({
      icon: 'fa fa-download',
      label: LABEL,
      text: '',
      className: 'read-aloud-week',
      position: 'left',
      onClick: onClick,
    });
    showButton('fa-download', LABEL);
    $('a.read-aloud-week').attr('title', site.scriptMode.shown(LABEL));
    site.scriptMode.follow($('a.read-aloud-week'));
  }

  site.readAloudWeek = { addButton: addButton };
})(window.quenlorSite);
