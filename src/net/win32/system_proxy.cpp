// The user's Internet settings through WinHTTP: a fixed proxy and its bypass list, or, when the
// settings ask for it, the proxy that automatic detection or the configuration script names for
// this URL. A failure of the automatic part means going direct, as the system's own clients do.
#include "net/system_proxy.hpp"

#include "net/proxy_list.hpp"
#include "platform/win32/owned.hpp"
#include "platform/win32/utf16.hpp"

#include <windows.h>
#include <winhttp.h>

namespace quenlor::net {
namespace {

using platform::win32::widen;

std::string narrow(const wchar_t* utf16) { return platform::win32::narrow(utf16 ? std::wstring_view(utf16) : L""); }

// WinHTTP's strings are the caller's to free with GlobalFree.
using GlobalText = platform::win32::GlobalMemory<wchar_t>;
using InternetHandle = util::Owned<void, WinHttpCloseHandle>;

std::optional<ProxyChoice> automatic_proxy(const std::string& url, std::string_view scheme, const wchar_t* script_url,
                                           bool detect) {
  const InternetHandle session(
      WinHttpOpen(L"Quenlor", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return std::nullopt;
  WINHTTP_AUTOPROXY_OPTIONS options{};
  if (script_url) {
    options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
    options.lpszAutoConfigUrl = script_url;
  }
  if (detect) {
    options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
    options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  }
  options.fAutoLogonIfChallenged = TRUE;
  WINHTTP_PROXY_INFO info{};
  const std::wstring wide_url = widen(url);
  if (!WinHttpGetProxyForUrl(session.get(), wide_url.c_str(), &options, &info)) return std::nullopt;
  const GlobalText proxy(info.lpszProxy);
  const GlobalText bypass(info.lpszProxyBypass);
  if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY) return ProxyChoice{};
  return proxy_choice(scheme, narrow(proxy.get()), narrow(bypass.get()));
}

}  // namespace

std::optional<ProxyChoice> system_proxy_for(const std::string& url) {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG settings{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&settings)) return std::nullopt;
  const GlobalText script(settings.lpszAutoConfigUrl);
  const GlobalText proxy(settings.lpszProxy);
  const GlobalText bypass(settings.lpszProxyBypass);
  const std::string_view scheme = url.starts_with("http:") ? "http" : "https";
  if (settings.fAutoDetect || script.get()) {
    if (auto found = automatic_proxy(url, scheme, script.get(), settings.fAutoDetect != FALSE)) return found;
  }
  if (!proxy.get()) return std::nullopt;  // no system proxy: leave libcurl to the environment
  return proxy_choice(scheme, narrow(proxy.get()), narrow(bypass.get()));
}

}  // namespace quenlor::net
