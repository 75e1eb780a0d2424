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

}  // namespace quenlor::texts
