// What the book runtime makes itself: the sidebar toggle and the reading settings' dropdown
// (fontsettings.js), named here for the tooltips and the key help, "f" for the settings, and
// Escape closing an open dropdown.
import { register } from '../registry.js';

const $ = window.jQuery;

// The runtime's dropdown opens on a click of its toggle.
function readingSettings(event) {
  const toggle = $('.book-header .font-settings .toggle-dropdown')[0];
  if (!toggle) return false;
  event.preventDefault();
  toggle.click();
  return true;
}

register({
  name: 'book runtime',
  controls: [
    { find: '.fa-align-justify', name: '目录', help: '显示或收起左侧目录' },
    { find: '.fa-font', name: '阅读设置', help: '字号、字体与颜色（白、黄、夜）' },
  ],
  keys: [{ term: 'f', help: '阅读设置（字号、字体、颜色）', keys: ['f', 'F'], run: readingSettings }],
  overlays: [{ name: '阅读设置', close: () => $('.book-header .dropdown-menu.open').removeClass('open') }],
});
