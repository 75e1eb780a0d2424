// Highlights in the page: the quote and its context (pure/anchor_text.js) found in the text, and
// the marks drawn there. The text model is every text node of the page's section in document
// order, as the DOM's own `textContent` joins them, so that a DOM range and a place in the text
// convert both ways.

function textNodes(root) {
  var nodes = [];
  var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (var node = walker.nextNode(); node; node = walker.nextNode()) nodes.push(node);
  return nodes;
}

// The place of a range boundary (container, offset) in the root's text.
function textOffset(root, container, offset) {
  var before = document.createRange();
  before.setStart(root, 0);
  before.setEnd(container, offset);
  return before.toString().length;
}

// Wraps [start, end) of the root's text in elements made by `makeMark`, one per text node it
// touches (blank nodes between block elements stay as they are); returns the marks.
function wrap(root, start, end, makeMark) {
  var marks = [];
  var position = 0;
  textNodes(root).forEach(function (node) {
    var from = position;
    var to = position + node.nodeValue.length;
    position = to;
    if (to <= start || from >= end) return;
    var piece = node;
    if (start > from) piece = piece.splitText(start - from);
    if (end < to) piece.splitText(end - Math.max(start, from));
    if (!/\S/.test(piece.nodeValue)) return;
    var mark = makeMark();
    piece.parentNode.insertBefore(mark, piece);
    mark.appendChild(piece);
    marks.push(mark);
  });
  return marks;
}

function unwrap(mark) {
  var parent = mark.parentNode;
  while (mark.firstChild) parent.insertBefore(mark.firstChild, mark);
  parent.removeChild(mark);
  parent.normalize();
}

export { textOffset, wrap, unwrap };
export { anchorAt, find } from './pure/anchor_text.js';
