// The site's keys, from the registry: one handler for the features' keys and Escape, bound
// before the book runtime's keys so that they can keep its bindings from acting too, and one in
// the capture phase for the keys held with Ctrl (or ⌘), which must come before the browser's.
import { all, each } from './registry.js';

const $ = window.jQuery;

function isTypingTarget(target) {
  if (!target || target.nodeType !== 1) return false;
  const name = target.nodeName;
  return name === 'INPUT' || name === 'TEXTAREA' || name === 'SELECT' || target.isContentEditable;
}

// The overlay whose keys they are while it is open (the search's), if it is open or holds the
// target.
function holdingOverlay(target) {
  return each('overlays').find((overlay) => overlay.holdsKeys &&
    (overlay.isOpen() || (overlay.contains && overlay.contains(target))));
}

function isOpen(overlay) {
  return !overlay.isOpen || overlay.isOpen();
}

// Escape closes every overlay; typed in a field or with a modifier, only those that take it
// from a field (the search's).
function escape(event) {
  const plain = !isTypingTarget(event.target) && !event.ctrlKey && !event.metaKey && !event.altKey;
  each('overlays').forEach((overlay) => {
    if ((plain || overlay.escapeInFields) && isOpen(overlay)) overlay.close();
  });
}

// A key that acts closes the overlays of other features that keys close (the key help).
function closeForKey(entry) {
  all().forEach((feature) => {
    if ((feature.keys || []).includes(entry)) return;
    (feature.overlays || []).forEach((overlay) => {
      if (overlay.closedByKeys && isOpen(overlay)) overlay.close();
    });
  });
}

// Nothing here fires while the reader types in a field, and while an overlay that holds the
// keys is open they are its own.
function onKey(event) {
  const key = event.key;
  const entries = each('keys');
  const arrow = entries.find((entry) => entry.arrows && entry.keys.includes(key));
  if (arrow && holdingOverlay(event.target)) {
    // The text cursor still moves in the field; the page behind stays where it is.
    event.stopImmediatePropagation();
    return;
  }
  if (key === 'Escape') {
    escape(event);
    return;
  }
  if (isTypingTarget(event.target)) return;
  if (arrow) {
    arrow.run(event);
    return;
  }
  if (event.ctrlKey || event.metaKey || event.altKey) return;
  if (each('overlays').some((overlay) => overlay.holdsKeys && overlay.isOpen())) return;
  const entry = entries.find((candidate) => !candidate.ctrl && !candidate.arrows && candidate.keys.includes(key));
  if (entry && entry.run(event) !== false) closeForKey(entry);
}

function onCtrlKey(event) {
  if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return;
  const entry = each('keys').find((candidate) => candidate.ctrl && candidate.keys.includes(event.key));
  if (entry) entry.run(event);
}

export function bind() {
  $(document).on('keydown', onKey);
  document.addEventListener('keydown', onCtrlKey, true);
}

// The key help's rows [term, line]: the features' keys, with the Escape line (naming what it
// closes) after the keys of the first feature with an overlay it names; then the controls.
export function keyRows() {
  const named = each('overlays').filter((overlay) => overlay.name).map((overlay) => overlay.name);
  const closes = named.length > 1 ? named.slice(0, -1).join('、') + '或' + named[named.length - 1] : named.join('');
  const rows = [];
  let escapeListed = !named.length;
  for (const feature of all()) {
    (feature.keys || []).forEach((entry) => rows.push([entry.term, entry.help]));
    if (!escapeListed && (feature.overlays || []).some((overlay) => overlay.name)) {
      rows.push(['Esc', '关闭' + closes]);
      escapeListed = true;
    }
  }
  return rows;
}

export function controlRows() {
  return each('controls').filter((control) => control.help).map((control) => [control.term || control.name, control.help]);
}
