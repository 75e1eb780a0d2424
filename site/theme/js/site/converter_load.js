// Loading the converter's library (full.js, which defines `OpenCC`) as a plain script element:
// the page's policy runs no script text fetched by a script. The head starts the load for a
// reader in traditional mode (early.js); the element says how it went in `data-state`, so that
// js.js, which runs later, takes it over whether it has ended or not.
const MARK = 'data-converter-load';

function settle(script, state) {
  script.setAttribute('data-state', state);
}

// Appends the script element for `address`; resolves when it has run, rejects when it failed.
export function loadScript(address) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = address;
    script.async = true;
    script.onload = resolve;
    script.onerror = () => reject(new Error('无法加载: ' + address));
    document.head.appendChild(script);
  });
}

// In the head: starts the early load of `address`.
export function startEarly(address) {
  const script = document.createElement('script');
  script.src = address;
  script.async = true;
  script.setAttribute(MARK, '');
  script.onload = () => settle(script, 'loaded');
  script.onerror = () => settle(script, 'failed');
  document.head.appendChild(script);
}

// The early load, if the head started one, as a promise; taken once, so that a retry after a
// failure fetches afresh.
export function takeEarly() {
  const script = document.querySelector('script[' + MARK + ']');
  if (!script) return null;
  script.removeAttribute(MARK);
  return new Promise((resolve, reject) => {
    const ended = () => {
      const state = script.getAttribute('data-state');
      if (state === 'loaded') resolve();
      else if (state === 'failed') reject(new Error('无法加载: ' + script.src));
      return Boolean(state);
    };
    if (ended()) return;
    script.addEventListener('load', resolve);
    script.addEventListener('error', () => reject(new Error('无法加载: ' + script.src)));
  });
}
