// Reading settings: a toolbar dropdown for text size (five steps), font family and colour
// theme. The choice is kept in the book runtime's store under "fontState" and applied to
// `.book` as classes that website.css styles.
require(['gitbook', 'jquery'], function (gitbook, $) {
  'use strict';

  var MIN_SIZE = 0;
  var MAX_SIZE = 4;
  var DEFAULT_SIZE = 2;

  var FAMILIES = [
    { config: 'serif', text: '宋', id: 0 },
    { config: 'sans', text: '黑', id: 1 },
  ];
  var THEMES = [
    { config: 'white', text: '白', id: 0 },
    { config: 'sepia', text: '黄', id: 1 },
    { config: 'night', text: '夜', id: 2 },
  ];

  var fontState = { size: DEFAULT_SIZE, family: 0, theme: 0 };
  var buttonId = null;

  function idOf(table, configName) {
    for (var i = 0; i < table.length; i++) {
      if (table[i].config === configName) return table[i].id;
    }
    return 0;
  }

  function isStep(value, min, max) {
    return typeof value === 'number' && value % 1 === 0 && value >= min && value <= max;
  }

  // A stored record replaces the defaults as a whole; a field that is not a valid step (a
  // hand-edited or damaged record) falls back to its default rather than breaking the page.
  function loadState(defaults) {
    var stored = gitbook.storage.get('fontState', defaults);
    if (!stored || typeof stored !== 'object') return defaults;
    return {
      size: isStep(stored.size, MIN_SIZE, MAX_SIZE) ? stored.size : defaults.size,
      family: isStep(stored.family, 0, FAMILIES.length - 1) ? stored.family : defaults.family,
      theme: isStep(stored.theme, 0, THEMES.length - 1) ? stored.theme : defaults.theme,
    };
  }

  function prefixedClasses(prefix) {
    return function (index, classes) {
      return classes.split(/\s+/).filter(function (name) { return name.indexOf(prefix) === 0; }).join(' ');
    };
  }

  function applyState() {
    var book = gitbook.state.$book;
    book.removeClass(prefixedClasses('font-'));
    book.addClass('font-size-' + fontState.size);
    book.addClass('font-family-' + fontState.family);
    if (fontState.theme !== 0) {
      book.removeClass(prefixedClasses('color-theme-'));
      book.addClass('color-theme-' + fontState.theme);
    }
    markChoices();
  }

  // The dropdown shows what is in effect: the size as a step of five, the family and theme
  // buttons in use marked (and announced as pressed).
  function markChoices() {
    var menu = $('.book-header .font-settings .dropdown-menu');
    if (!menu.length) return;
    var now = menu.find('.font-size-now');
    if (!now.length) now = $('<div class="font-size-now"></div>').prependTo(menu);
    now.text('字号 ' + (fontState.size + 1) + ' / ' + (MAX_SIZE + 1));
    var rows = menu.find('.buttons');
    [[rows.eq(1), fontState.family], [rows.eq(2), fontState.theme]].forEach(function (row) {
      row[0].find('.button').each(function (index) {
        var current = index === row[1];
        $(this).toggleClass('is-current', current).attr('aria-pressed', current ? 'true' : 'false');
      });
    });
  }

  function saveState() {
    gitbook.storage.set('fontState', fontState);
    applyState();
  }

  function enlargeFontSize(event) {
    if (event) event.preventDefault();
    if (fontState.size >= MAX_SIZE) return;
    fontState.size++;
    saveState();
  }

  function reduceFontSize(event) {
    if (event) event.preventDefault();
    if (fontState.size <= MIN_SIZE) return;
    fontState.size--;
    saveState();
  }

  function changeFontFamily(configName, event) {
    if (event) event.preventDefault();
    fontState.family = idOf(FAMILIES, configName);
    saveState();
  }

  function changeColorTheme(configName, event) {
    if (event) event.preventDefault();
    var book = gitbook.state.$book;
    if (fontState.theme !== 0) book.removeClass('color-theme-' + fontState.theme);
    fontState.theme = idOf(THEMES, configName);
    if (fontState.theme !== 0) book.addClass('color-theme-' + fontState.theme);
    saveState();
  }

  function createButton() {
    buttonId = gitbook.toolbar.createButton({
      icon: 'fa fa-font',
      label: 'Font Settings',
      className: 'font-settings',
      dropdown: [
        [
          { text: '小字', className: 'font-reduce', onClick: reduceFontSize },
          { text: '大字', className: 'font-enlarge', onClick: enlargeFontSize },
        ],
        FAMILIES.map(function (family) {
          return { text: family.text, onClick: function (event) { changeFontFamily(family.config, event); } };
        }),
        THEMES.map(function (theme) {
          return { text: theme.text, onClick: function (event) { changeColorTheme(theme.config, event); } };
        }),
      ],
    });
  }

  // The runtime marks a left-positioned dropdown as opening to the right, but this button sits
  // in the right part of the header: open its menu to the left so that it stays in the window
  // and clear of the next-page arrow.
  function alignMenu() {
    $('.font-settings .dropdown-menu').removeClass('dropdown-right').addClass('dropdown-left');
  }

  function rebuildButton() {
    if (buttonId !== null) gitbook.toolbar.removeButton(buttonId);
    createButton();
    alignMenu();
    markChoices();
  }

  gitbook.events.bind('start', function (event, config) {
    var options = (config && config.fontsettings) || {};
    createButton();
    alignMenu();
    fontState = loadState({
      size: options.size || DEFAULT_SIZE,
      family: idOf(FAMILIES, options.family),
      theme: idOf(THEMES, options.theme),
    });
    applyState();
  });

  // The toolbar re-creates every button on a page change (its handler was bound first).
  gitbook.events.bind('page.change', function () {
    alignMenu();
    markChoices();
  });

  gitbook.fontsettings = {
    enlargeFontSize: enlargeFontSize,
    reduceFontSize: reduceFontSize,
    setTheme: changeColorTheme,
    setFamily: changeFontFamily,
    getThemes: function () { return THEMES; },
    setThemes: function (themes) { THEMES = themes; rebuildButton(); },
    getFamilies: function () { return FAMILIES; },
    setFamilies: function (families) { FAMILIES = families; rebuildButton(); },
  };
});
