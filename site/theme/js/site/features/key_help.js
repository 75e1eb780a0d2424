// The key help: "?" shows every key and control the features declare, and in the reader's
// window the program's version.
import { register } from '../registry.js';
import { keyRows, controlRows } from '../shortcuts.js';

const $ = window.jQuery;

let help = null;

function listOf(rows) {
  const list = $('<dl></dl>');
  rows.forEach((row) => list.append($('<dt></dt>').text(row[0]), $('<dd></dd>').text(row[1])));
  return list;
}

// The program's version comes from the reader's application module; in a plain browser there
// is no bridge and the line stays away.
function showVersion(overlay) {
  const bridge = window.__QUENLOR__;
  if (!bridge || typeof bridge.invoke !== 'function') return;
  Promise.resolve(bridge.invoke('app:version', {})).then((version) => {
    if (typeof version !== 'string' || !version) return;
    overlay.append($('<p class="keys-version"></p>').text('版本 ' + version));
  }, (error) => {
    console.error('无法读取版本:', error);
  });
}

function close() {
  if (help) help.removeClass('visible');
}

function toggle(event) {
  event.preventDefault();
  if (!help) {
    help = $('<div id="keys-overlay" role="dialog" aria-label="快捷键"></div>');
    help.append($('<h2></h2>').text('快捷键'), listOf(keyRows()), $('<h2></h2>').text('按钮'), listOf(controlRows()));
    help.on('click', close);
    $(document.body).append(help);
    showVersion(help);
  }
  help.toggleClass('visible');
}

register({
  name: 'key help',
  keys: [{ term: '?', help: '显示本窗', keys: ['?'], run: toggle }],
  overlays: [{ name: '本窗', isOpen: () => Boolean(help && help.hasClass('visible')), close, closedByKeys: true }],
});
