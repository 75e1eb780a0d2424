// Media from the outside host (a hymn's recording, its score pages) cannot load without a
// network. Where one fails, a quiet line takes its place instead of the player's error or a
// broken-image box. Bound in the head, with capture (a media error does not bubble), so that it
// also sees the failures that happen before the end of the body's scripts run.
var NEEDS_NETWORK_TO_PLAY = '需要联网才能播放';
var NEEDS_NETWORK_TO_SHOW_SCORE = '需要联网才能显示乐谱';

// The element the reader sees for a failed element: a <source> fails on behalf of its player.
function shownMedia(target) {
  if (target.nodeName === 'SOURCE') return target.parentNode;
  return target;
}

function isOutsideMedia(element) {
  var name = element && element.nodeName;
  if (name !== 'IMG' && name !== 'AUDIO' && name !== 'VIDEO') return false;
  var source = element.currentSrc || element.getAttribute('src') || '';
  if (!source && name !== 'IMG') {
    var first = element.querySelector('source[src]');
    source = first ? first.getAttribute('src') : '';
  }
  return /^https?:/i.test(source) && source.indexOf(window.location.origin + '/') !== 0;
}

function onError(event) {
  var element = event.target && shownMedia(event.target);
  if (!isOutsideMedia(element) || element.getAttribute('data-offline') === 'shown') return;
  element.setAttribute('data-offline', 'shown');
  var line = document.createElement('p');
  line.className = 'media-offline';
  line.textContent = element.nodeName === 'IMG' ? NEEDS_NETWORK_TO_SHOW_SCORE : NEEDS_NETWORK_TO_PLAY;
  element.parentNode.insertBefore(line, element);
  element.style.display = 'none';
}

export function watchMedia() {
  document.addEventListener('error', onError, true);
}
