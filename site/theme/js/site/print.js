// Printing a page: Ctrl+P and the toolbar's "打印" button hand the page to the browser's print
// (the print style sheet leaves only the text), with a header line naming the page and every
// collapsed scripture block opened for the paper.
(function (site) {
  'use strict';
  var $ = window.jQuery;
  var opened = [];  // the blocks opened for printing, closed again afterwards

  function headerText() {
    var trail = site.readingPlaces.dayTrail();
    if (trail) return [trail.series, trail.lesson, trail.day].join(' · ');
    return site.readingPlaces.pageName();
  }

  // Put in while the page is still in simplified characters, so the page's conversion turns it
  // with the rest; outside the section, so that read-aloud does not read it.
  function addHeader() {
    var text = headerText();
    if (!text) return;
    $('<div class="print-header"></div>').text(text).prependTo($('.page-inner').first());
  }

  function openBlocks() {
    opened = $('.markdown-section details:not([open])').attr('open', '').get();
  }

  function closeBlocks() {
    $(opened).removeAttr('open');
    opened = [];
  }

  function print() {
    window.print();
  }

  function onKey(event) {
    if ((event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey &&
        (event.key === 'p' || event.key === 'P')) {
      event.preventDefault();
      event.stopPropagation();
      print();
    }
  }

  // When the script runs.
  function start() {
    addHeader();
    window.addEventListener('beforeprint', openBlocks);
    window.addEventListener('afterprint', closeBlocks);
    document.addEventListener('keydown', onKey, true);
  }

  // Once the runtime has made the toolbar.
  function addButton() {
    var gitbook = window.gitbook;
    if (!gitbook.toolbar) return;
    gitbook.toolbar.createButton({
      label: '打印',
      icon: 'fa fa-print',
      text: site.scriptMode.shown('打印'),
      className: 'print-btn',
      position: 'left',
      onClick: function (event) {
        event.preventDefault();
        print();
      },
    });
  }

  site.print = { start: start, addButton: addButton };
})(window.quenlorSite);
