// Asks in window "main" whether to take the new version, once the page under it has finished
// loading: a dialog over a half-drawn page looks broken. On yes the desktop copy is downloaded;
// its success is told by the second prompt, which says the copy was saved, because nothing is
// installed yet at this point. The bridge rejects with the error's text.
(function () {
  function ask() {
    if (!window.confirm('New version: ' + @VERSION@ + ' \n\n' + @NOTES@)) return;
    window.__QUENLOR__.invoke('download_and_install_update').then(null, function (error) {
      window.alert('Download failed: ' + error);
    });
  }
  if (window.document.readyState === 'complete') ask();
  else window.addEventListener('load', ask, { once: true });
})();
