// Asks in window "main" whether to take the new version, once the page under it has finished
// loading and has been painted: a dialog over a half-drawn page looks broken, and while the
// dialog is open the page cannot paint what its start laid out after its last frame. On yes the
// desktop copy is downloaded; its success is told by the second prompt, which says the copy was
// saved, because nothing is installed yet at this point. The bridge rejects with the error's text.
(function () {
  var shown = @SHOWN_TEXT@;
  function ask() {
    if (!window.confirm('New version: ' + @VERSION@ + ' \n\n' + @NOTES@)) return;
    window.__QUENLOR__.invoke('download_and_install_update').then(null, function (error) {
      window.alert('Download failed: ' + shown(error));
    });
  }
  var asked = false;
  function askOnce() {
    if (asked) return;
    asked = true;
    ask();
  }
  // After the next frame; a window that paints no frames (minimised, hidden) is asked anyway.
  function afterPaint() {
    window.requestAnimationFrame(function () { window.setTimeout(askOnce, 0); });
    window.setTimeout(askOnce, 1000);
  }
  if (window.document.readyState === 'complete') afterPaint();
  else window.addEventListener('load', afterPaint, { once: true });
})();
