#pragma once
// The program's own texts that users read, each written once.

#include <string_view>

namespace quenlor::texts {

inline constexpr std::string_view kNoUpdate = "没有可用更新";
inline constexpr std::string_view kNoDesktopFolder = "无法获取桌面路径";
inline constexpr std::string_view kNoSuchWindow = "窗口不存在";
// An installation download that fell below its rate floor; the floor's figures follow.
inline constexpr std::string_view kDownloadTooSlow = "下载速度过慢，已停止";
// The buttons of the program's own alert and confirmation dialogs.
inline constexpr std::string_view kDialogOk = "确定";
inline constexpr std::string_view kDialogCancel = "取消";

// A Windows reader without the WebView2 Runtime, in Chinese and then in English; each ends with
// a colon, where the address to download it from follows.
inline constexpr std::string_view kRuntimeMissingChinese =
    "这台电脑没有安装 Microsoft Edge WebView2 运行时，阅读器无法打开。请从下面的地址下载安装，然后重新打开阅读器：";
inline constexpr std::string_view kRuntimeMissingEnglish =
    "The Microsoft Edge WebView2 Runtime is not installed on this computer, so the reader cannot open. Install it "
    "from the address below, then open the reader again:";

// A window whose web view kept failing after it was reloaded or made anew, in Chinese and then in
// English; the window closes when the reader has read it.
inline constexpr std::string_view kWebViewKeepsFailing =
    "阅读器的网页显示组件接连出错，已停止重试，这个窗口将关闭。请重新打开阅读器；如果仍然出错，请重新安装 Microsoft "
    "Edge WebView2 运行时。\n\n"
    "The reader's web view failed again and again, so the reader has stopped trying and closes this window. Open "
    "the reader again; if it still fails, reinstall the Microsoft Edge WebView2 Runtime.";

}  // namespace quenlor::texts
