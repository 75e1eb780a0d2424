// Tells that the installer was saved on the desktop and asks whether to install it now; on yes
// the installation starts. The bridge rejects with the error's text.
(function () {
  var shown = @SHOWN_TEXT@;
  if (!window.confirm('✅ 已保存安装包到桌面:\n' + @FILE_NAME@ + '\n\n是否立即安装？')) return;
  window.__QUENLOR__.invoke('do_install_update').then(function () {
    window.alert('开始安装...');
  }, function (error) {
    window.alert('安装失败: ' + shown(error));
  });
})();
