// The toolbar's "下载本周" on day pages: the day pages of the week and the button's look. The
// download itself is in read-aloud's chunk (read_aloud_week.js).
import * as scriptMode from './script_mode.js';

const $ = window.jQuery;

export const LABEL = '下载本周';

// The day pages of this page's lesson group, from the menu, where the page's own entry sits
// among its five siblings.
export function weekPages() {
  const current = $('.book-summary li.current-menu-item.menu-item-object-post').first();
  return current.parent().children('li.menu-item-object-post').children('a').map(function () {
    return this.href;
  }).get();
}

export function showButton(icon, text) {
  const link = $('a.read-aloud-week');
  link.empty().append($('<i class="fa"></i>').addClass(icon), document.createTextNode(' ' + scriptMode.shown(text)));
}
