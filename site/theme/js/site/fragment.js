// The heading that the address's fragment names, if the page has it.
export function fragmentTarget() {
  var fragment = location.hash.slice(1);
  if (!fragment) return null;
  var target = document.getElementById(fragment);
  if (!target) {
    try { target = document.getElementById(decodeURIComponent(fragment)); } catch (e) { /* bad escape */ }
  }
  return target;
}
