// Printing a page: Ctrl+P and the toolbar's "打印" button hand the page to the browser's print
// (the print style sheet leaves only the text), with a header line naming the page and every
// collapsed scripture block opened for the paper.
import { register } from '../registry.js';
import * as readingPlaces from '../reading_places.js';

var $ = window.jQuery;
var opened = [];  // the blocks opened for printing, closed again afterwards

function headerText() {
  var trail = readingPlaces.dayTrail();
  if (trail) return [trail.series, trail.lesson, trail.day].join(' · ');
  return readingPlaces.pageName();
}

// Made from the page's names in the script the page shows, and inside the converted part, so
// that a later conversion turns it with the rest; outside the section, so that read-aloud does
// not read it.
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
  event.preventDefault();
  event.stopPropagation();
  print();
}

// When the script runs.
function start() {
  addHeader();
  window.addEventListener('beforeprint', openBlocks);
  window.addEventListener('afterprint', closeBlocks);
}

register({
  name: 'print',
  controls: [{
    name: '打印', help: '只打印本页的文字', follows: true,
    button: {
      label: '打印', icon: 'fa fa-print', text: '打印', className: 'print-btn',
      onClick: function (event) {
        event.preventDefault();
        print();
      },
    },
  }],
  keys: [{ term: 'Ctrl+P', help: '打印本页', keys: ['p', 'P'], ctrl: true, run: onKey }],
  start: { painted: start },
});
