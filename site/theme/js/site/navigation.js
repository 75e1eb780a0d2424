// The book-like menu and previous/next navigation: menu numbering, the open branch, folding,
// the arrows, scroll memory of the sidebar and the page, the header that hides while reading
// down, and heading anchors.
// jQuery 1.12.4 from the page head. The book runtime later installs its own bundled jQuery as
// window.$, so the site's scripts keep a reference to the one they were written against.
import { storage } from './shared.js';
import { offset } from './pure/storage_keys.js';
import * as searchMarks from './search_marks.js';
import { fragmentTarget } from './fragment.js';

var $ = window.jQuery;

var PAGE_KEY = storage.keys.pageScroll(location.pathname);
var SAVE_DELAY_MS = 100;
var HEADER_KEEP_PX = 50;

function indexMenu() {
  var entries = document.querySelectorAll('.summary li');
  for (var i = 0; i < entries.length; i++) entries[i].id = 'wzlist' + i;
}

function openCurrentBranch() {
  var current = $('.summary li.current-menu-item');
  if (!current.length) return;
  current.parents('ul').show();
  current.parents('li').filter(function () { return $(this).children('ul').length > 0; }).addClass('open');
}

function restoreScrollOffsets() {
  var sidebar = storage.get(storage.keys.sidebarScroll);
  // After the runtime's queued start has opened the sidebar. One offset serves the whole
  // site, so on another page it can leave the current entry out of sight: bring it back.
  setTimeout(function () {
    var summary = $('.book-summary');
    if (sidebar) summary.scrollTop(offset(sidebar));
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
      if (searchMarks.terms().length) return;
      var page = storage.get(PAGE_KEY);
      if (page) $('.book-body').scrollTop(offset(page));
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
      storage.set(key, String(Math.round($(element).scrollTop())));
    }, SAVE_DELAY_MS);
  });
}

// A closed branch unfolds without leaving the page; an open one navigates to its list page
// while it folds. One handler for the whole menu, which looks at an entry only when clicked.
function bindFolding() {
  $('.summary').on('click', 'li > a', function (event) {
    var link = $(this);
    var entry = link.parent();
    if (!entry.children('ul').length) return;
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

// Goes to the previous or next page, if there is one, with a full load.
function go(arrow) {
  var href = $(arrow === 'next' ? '#xiayige' : '#shangyige').attr('href');
  if (hasTarget(href)) window.location.assign(href);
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

// Heading anchors are fragment links inside the page, which the runtime's in-place loader
// would take over and then fail on (it reads the percent-encoded fragment as a selector).
// The browser's own fragment navigation does what is wanted: the address changes, history
// gets an entry and the heading comes into view below the sticky header.
function bindFragmentLinks() {
  $('.book-body').on('click', '.page-inner a[href^="#"]', function (event) {
    event.stopPropagation();
  });
}

// At document ready, before the runtime starts.
function setUp() {
  indexMenu();
  openCurrentBranch();
  restoreScrollOffsets();
  saveOnScroll('.book-summary', storage.keys.sidebarScroll);
  saveOnScroll('.book-body', PAGE_KEY);
  bindFolding();
  setNeighbours();
  bindFragmentLinks();
}

export { setUp, go, bindHeaderHiding };
