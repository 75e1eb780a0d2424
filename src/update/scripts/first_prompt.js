// Asks in window "main" whether to take the new version; on yes the download runs and its
// outcome is told. The bridge rejects with the error's text.
(function () {
  if (!window.confirm('New version: ' + @VERSION@ + ' \n\n' + @NOTES@)) return;
  window.__QUENLOR__.invoke('download_and_install_update').then(function () {
    window.alert('Update complete, app will restart');
  }, function (error) {
    window.alert('Download failed: ' + error);
  });
})();
