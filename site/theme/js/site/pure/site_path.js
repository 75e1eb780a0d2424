// Whether a stored or imported address is a path of a page of this site: read the way the
// page's own address resolver reads it, against the page's address `base` (location.href), it
// must stay on the site origin. A path that a browser takes to another host ("//host", "/\host",
// "/\t/host": backslashes count as slashes in http addresses, and tabs and line breaks are
// dropped) is refused in both forms of the site origin, quenlor://localhost and the http one,
// as is any backslash, blank or control character, which no address of the site's pages holds.
function hasRefused(path) {
  for (let i = 0; i < path.length; i++) {
    const code = path.charCodeAt(i);
    if (code < 0x21 || code === 0x7f || code === 0x5c || /\s/.test(path.charAt(i))) return true;
  }
  return false;
}

export function isSitePath(path, base) {
  if (typeof path !== 'string' || path.charAt(0) !== '/' || path.charAt(1) === '/' || hasRefused(path)) return false;
  let site;
  let resolved;
  try {
    site = new URL(base);
    resolved = new URL(path, site);
  } catch (e) {
    return false;
  }
  return resolved.protocol === site.protocol && resolved.host === site.host && resolved.pathname.charAt(0) === '/' &&
    resolved.username === '' && resolved.password === '';
}
