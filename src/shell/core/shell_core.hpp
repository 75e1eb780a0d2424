#pragma once
// What every backend shares: the application it runs, the router (the program's commands, the
// program's modules and the shell's own, over the grant table) built once, the document-start
// scripts with the message channel's token, and the judging of who sent a message.
// A backend hands each message its transport receives to accept() with a responder that answers
// on that transport; it never decides what an invocation may do.

#include "bridge/message.hpp"
#include "bridge/page_scripts.hpp"
#include "shell/core/router.hpp"
#include "shell/shell.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenlor::shell {

// What differs between backends.
struct BackendFacts {
  std::string site_origin;      // the site origin as the web view shows it
  std::string bridge_base;      // address prefix of the bridge scheme, ending in "/"
  std::string message_handler;  // name of the script message handler of the channel
  bridge::PlatformConstants platform;
};

// A request on the bridge scheme as the backend received it.
struct BridgeRequest {
  std::string_view method;
  std::string_view address;
  std::string_view origin;                    // the Origin header; empty when it has none
  const std::string* window_label = nullptr;  // null: from no window of ours
  std::string_view committed_address;         // the document that window has committed
};

// The answer the core gives a bridge request itself, before any command sees it; the transport
// answers it with this status, since no responder was made for it.
struct BridgeRefusal {
  int status = 400;
  std::string text;
};

class ShellCore {
 public:
  ShellCore(Application application, AppPtr app, BackendFacts facts);

  const AppContext& context() const { return application_.context; }
  const AppPtr& app() const { return app_; }
  const BackendFacts& facts() const { return facts_; }

  // The Access-Control-Allow-Origin of every answer of the site and bridge schemes: the site
  // origin alone, whichever window asks and whatever Origin a request names, so that no outside
  // page (not even one in window "external") may read the site's files or the bridge's answers.
  const std::string& allowed_origin() const { return facts_.site_origin; }

  // The windows the configuration record creates at start, each loading the root of the site.
  std::vector<WindowOptions> start_windows() const;

  // The set-up hook (main thread).
  Result<void> set_up() const;

  // Window `label` has finished loading a page: the first time window "main" has, the
  // application's first-page hook runs (main thread).
  void page_shown(std::string_view label);

  // The document-start scripts of every document in window `label`.
  std::string document_scripts(std::string_view label) const;

  // Takes one bridge-scheme request from its arrival to its handler (main thread; never blocks):
  // POST only; only from a window of ours whose committed document is a site page, and any
  // other caller is refused before `read_body` is called; then the body's arguments, bounded.
  // An accepted request becomes an invocation answered through the responder that `respond`
  // makes; a refused one is given back for the transport to answer.
  std::optional<BridgeRefusal> accept(const BridgeRequest& request,
                                      const std::function<Result<std::string>()>& read_body,
                                      const std::function<bridge::Responder()>& respond) const;

  // Takes one channel message from window `label`, answered through `responder`. A text that
  // does not start with the run's token is refused unread: the token is given only to site
  // documents, so it proves the sender is one.
  void accept_message(std::string_view label, std::string_view text, bridge::Responder responder) const;

  // Routes an invocation whose caller is already known (main thread; never blocks).
  void handle(bridge::Invocation invocation) const;

  // The caller of a bridge-scheme request from window `label`: the origin of the document the
  // window has committed (never its address while a load is in progress) and the origin the
  // request carried.
  bridge::Caller request_caller(std::string_view label, std::string_view committed_address,
                                std::string_view request_origin) const;

  // The message of a channel text, if it carries the run's token.
  Result<bridge::ChannelMessage> read_channel(std::string_view text) const;
  bridge::Caller channel_caller(std::string_view label) const;

  // The origin of `address`, with the site origin in the one form the grant table knows.
  std::string caller_origin(std::string_view address) const;
  bool is_site_address(std::string_view address) const;

 private:
  Application application_;
  AppPtr app_;
  BackendFacts facts_;
  std::string channel_token_;
  Router router_;
  bool first_page_reported_ = false;
};

}  // namespace quenlor::shell
