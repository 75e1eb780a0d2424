// The site's keys and the overlay that lists them.
(function (site) {
  'use strict';
  var $ = window.jQuery;

  var KEYS = [
    ['←  →', '上一篇 / 下一篇'],
    ['/  s', '搜索'],
    ['Esc', '关闭搜索、阅读设置或本窗'],
    ['f', '阅读设置（字号、字体、颜色）'],
    ['b', '书签与笔记'],
    ['?', '显示本窗'],
    ['Ctrl+P', '打印本页'],
  ];
  // The toolbar's controls, named as their tooltips name them (site.toolbar).
  var CONTROLS = [
    ['目录', '显示或收起左侧目录'],
    ['繁/简', '在简体与繁体之间切换'],
    ['语音播报', '朗读本页；再按一次停止'],
    ['阅读设置', '字号、字体与颜色（白、黄、夜）'],
    ['今日', '打开今天要读的一篇（周日为下周一）'],
    ['打印', '只打印本页的文字'],
    ['书签', '为本页加上或去掉书签'],
    ['书签与笔记', '列出书签、标注与笔记；导出、导入'],
    ['下载本周', '预先下载本周六篇的语音，离线也能朗读；再按一次取消'],
  ];
  var help = null;

  function closeHelp() {
    if (help) help.removeClass('visible');
  }

  function listOf(rows) {
    var list = $('<dl></dl>');
    rows.forEach(function (row) {
      list.append($('<dt></dt>').text(row[0]), $('<dd></dd>').text(row[1]));
    });
    return list;
  }

  // The program's version comes from the reader's application module; in a plain browser there
  // is no bridge and the line stays away.
  function showVersion(overlay) {
    var bridge = window.__QUENLOR__;
    if (!bridge || typeof bridge.invoke !== 'function') return;
    Promise.resolve(bridge.invoke('app:version', {})).then(function (version) {
      if (typeof version !== 'string' || !version) return;
      overlay.append($('<p class="keys-version"></p>').text('版本 ' + version));
    }, function (error) {
      console.error('无法读取版本:', error);
    });
  }

  function toggleHelp() {
    if (!help) {
      help = $('<div id="keys-overlay" role="dialog" aria-label="快捷键"></div>');
      help.append($('<h2></h2>').text('快捷键'), listOf(KEYS), $('<h2></h2>').text('按钮'), listOf(CONTROLS));
      help.on('click', closeHelp);
      $(document.body).append(help);
      showVersion(help);
    }
    help.toggleClass('visible');
  }

  function isTypingTarget(target) {
    if (!target || target.nodeType !== 1) return false;
    var name = target.nodeName;
    return name === 'INPUT' || name === 'TEXTAREA' || name === 'SELECT' || target.isContentEditable;
  }

  // Bound before the book runtime's keys, so that they can keep its bindings from acting too.
  // Nothing here fires while the reader types in a field, and while the search overlay is open
  // its keys belong to it.
  function onKey(event) {
    var key = event.key;
    var arrow = key === 'ArrowRight' ? 'next' : key === 'ArrowLeft' ? 'previous' : null;
    if (arrow && (site.search.isOpen() || $(event.target).closest('#search-overlay').length)) {
      // The text cursor still moves in the field; the page behind stays where it is.
      event.stopImmediatePropagation();
      return;
    }
    if (isTypingTarget(event.target)) return;
    if (arrow) {
      event.preventDefault();
      // The runtime's own left/right bindings would start an in-place load of the same target
      // at the same moment, and a page loaded in place never runs the site's start sequence; a
      // full load alone keeps the menu, arrows and scroll memory right.
      event.stopImmediatePropagation();
      site.navigation.go(arrow);
      return;
    }
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (key === 'Escape') {
      closeHelp();
      $('.book-header .dropdown-menu.open').removeClass('open');
      site.searchMarks.clear();
      site.notesPanel.close();
      return;
    }
    if (site.search.isOpen()) return;
    if (key === '?') {
      event.preventDefault();
      toggleHelp();
    } else if (key === '/' || key === 's' || key === 'S') {
      // Cancelled so that the key is not typed into the field that takes the focus, and kept
      // from the runtime, whose "s" would fold the sidebar as well.
      event.preventDefault();
      event.stopImmediatePropagation();
      closeHelp();
      site.search.open();
    } else if (key === 'f' || key === 'F') {
      // The reading settings: the runtime's dropdown opens on a click of its toggle.
      var toggle = $('.book-header .font-settings .toggle-dropdown')[0];
      if (toggle) {
        event.preventDefault();
        closeHelp();
        toggle.click();
      }
    } else if (key === 'b' || key === 'B') {
      event.preventDefault();
      closeHelp();
      site.notesPanel.toggle();
    }
  }

  site.shortcuts = {
    bind: function () { $(document).on('keydown', onKey); },
  };
})(window.quenlorSite);
