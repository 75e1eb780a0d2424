#include "net/proxy_list.hpp"

#include <gtest/gtest.h>

namespace quenlor::net {
namespace {

TEST(ProxyChoice, TheSettingsTextsBecomeWhatLibcurlTakes) {
  struct Case {
    std::string scheme, proxies, bypass, proxy, no_proxy;
  };
  const std::vector<Case> cases{
      {"https", "proxy.corp:8080", "", "proxy.corp:8080", ""},
      {"https", "http=h1:80;https=h2:443;ftp=h3:21", "", "h2:443", ""},
      {"http", "http=h1:80;https=h2:443", "", "h1:80", ""},
      {"https", "http=h1:80", "", "", ""},                   // nothing for https: direct
      {"https", "HTTPS=h2:443 any:3128", "", "h2:443", ""},  // scheme names in any case
      {"https", "any:3128 https=h2:443", "", "h2:443", ""},  // the scheme's own entry wins
      {"https", "PROXY a:1; PROXY b:2", "", "a:1", ""},      // a configuration script's answer
      {"https", "DIRECT", "", "", ""},
      {"https", "", "", "", ""},
      {"https", "p:1", "<local>;*.corp.example; 10.*  intra", "p:1", "corp.example,10.*,intra"},
  };
  for (const auto& c : cases) {
    const ProxyChoice choice = proxy_choice(c.scheme, c.proxies, c.bypass);
    EXPECT_EQ(choice.proxy, c.proxy) << c.proxies;
    EXPECT_EQ(choice.no_proxy, c.no_proxy) << c.bypass;
    // A company proxy from the Windows settings may ask for the user's Windows login.
    EXPECT_EQ(choice.logon_credentials, !c.proxy.empty()) << c.proxies;
  }
}

}  // namespace
}  // namespace quenlor::net
