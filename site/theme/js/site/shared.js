// What the site's scripts share in both classic scripts: safe access to local storage under the
// site's keys, and the theme's script folder. Stateless, so that early.js (the head) and js.js
// (the end of the body) may each hold it.
import { keys, parsed } from './pure/storage_keys.js';

export const storage = {
  keys,
  get(key) {
    try { return window.localStorage.getItem(key); } catch (e) { return null; }
  },
  // The value kept as JSON; null when nothing is kept or what is kept is damaged.
  getJson(key) {
    return parsed(this.get(key));
  },
  set(key, value) {
    try { window.localStorage.setItem(key, value); } catch (e) { /* storage full or disabled */ }
  },
};

// The folder js.js was loaded from, where the theme's other scripts are.
export function themeFolder() {
  const scripts = document.getElementsByTagName('script');
  for (let i = 0; i < scripts.length; i++) {
    const src = scripts[i].getAttribute('src');
    if (src && src.indexOf('js.js') !== -1) return src.slice(0, src.lastIndexOf('/') + 1);
  }
  return '';
}
