// The toolbar's buttons are icons or single characters: each gets its name as a tooltip. The
// runtime makes the buttons without one, and makes them again on a page change.
(function (site) {
  'use strict';
  var $ = window.jQuery;

  // Button (found by its icon or its runtime label) → the name the reader sees.
  var NAMES = [
    ['.fa-align-justify', '目录'],
    ['.fa-font', '阅读设置'],
    ['[aria-label="语音播报"]', '语音播报'],
    ['[aria-label="繁/简切换"]', '繁/简切换'],
    ['[aria-label="今日"]', '今日'],
    ['[aria-label="打印"]', '打印'],
    ['[aria-label="书签"]', '书签'],
    ['[aria-label="书签与笔记"]', '书签与笔记'],
  ];

  function nameButtons() {
    NAMES.forEach(function (entry) {
      $('.book-header').find(entry[0]).closest('a.btn').attr('title', entry[1]);
    });
  }

  // Once the runtime has started and made the buttons; again after each of its page changes.
  function bind() {
    nameButtons();
    window.gitbook.events.bind('page.change', nameButtons);
  }

  site.toolbar = { bind: bind };
})(window.quenlorSite);
