// quenlor-serve: the development server. Answers every request on 127.0.0.1 through the site
// request resolver, from the store compiled into it or (with --root) from a site folder.
#include "config/config.hpp"
#include "directory_source.hpp"
#include "http_server.hpp"
#include "site/resolver.hpp"
#include "site_data/compiled_store.hpp"

#include <iostream>
#include <memory>
#include <string>

namespace {

constexpr int kDefaultPort = 1420;

int usage(std::string_view problem) {
  std::cerr << "quenlor-serve: " << problem << "\n"
            << "usage: quenlor-serve [--port N] [--root DIR] [--allow-connect ORIGIN]...\n"
            << "  --port N    listen on 127.0.0.1:N (default " << kDefaultPort << "; 0 picks a free port)\n"
            << "  --root DIR  serve the site folder DIR instead of the compiled-in store\n"
            << "  --allow-connect ORIGIN  let the pages also reach http(s) ORIGIN (a test's stand-in service)\n";
  return 2;
}

std::optional<int> parse_port(const std::string& text) {
  // At most five digits reach std::stoi, so it cannot throw or overflow. "99999" passes here and
  // fails the range check below; "00080" gives 80, while "-1" and "000080" are refused here.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int port = std::stoi(text);
  if (port > 65535) return std::nullopt;
  return port;
}

// An http(s) origin, nothing more: it goes into the policy's connect-src as one source.
bool is_plain_origin(const std::string& text) {
  const std::size_t start = text.starts_with("https://") ? 8 : text.starts_with("http://") ? 7 : 0;
  return start != 0 && start < text.size() &&
         text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]", start) ==
             std::string::npos;
}

// The policy with `origin` added to its connect-src directive.
std::string allow_connect(std::string policy, const std::string& origin) {
  const std::size_t directive = policy.find("connect-src ");
  if (directive == std::string::npos) return policy + "; connect-src 'self' " + origin;
  policy.insert(std::min(policy.find(';', directive), policy.size()), " " + origin);
  return policy;
}

}  // namespace

int main(int argc, char** argv) {
  int port = kDefaultPort;
  std::string root;
  std::string policy = quenlor::config::compiled_config().security.content_security_policy;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      usage("serves the reading site for development");
      return 0;
    }
    if ((arg == "--port" || arg == "--root" || arg == "--allow-connect") && i + 1 >= argc) {
      return usage(arg + " needs a value");
    }
    if (arg == "--port") {
      const auto parsed = parse_port(argv[++i]);
      if (!parsed) return usage(std::string("not a port number: ") + argv[i]);
      port = *parsed;
    } else if (arg == "--root") {
      root = argv[++i];
      if (!std::filesystem::is_directory(root)) return usage("not a folder: " + root);
    } else if (arg == "--allow-connect") {
      const std::string origin = argv[++i];
      if (!is_plain_origin(origin)) return usage("not an http(s) origin: " + origin);
      policy = allow_connect(std::move(policy), origin);
    } else {
      return usage("unknown argument: " + arg);
    }
  }

  std::unique_ptr<quenlor::serve::DirectorySource> directory;
  if (!root.empty()) directory = std::make_unique<quenlor::serve::DirectorySource>(root);
  const quenlor::site::SiteSource& source =
      directory ? static_cast<const quenlor::site::SiteSource&>(*directory) : quenlor::site_data::compiled_site_store();

  const int bound = quenlor::serve::listen_on_loopback(port);
  if (bound < 0) {
    std::cerr << "quenlor-serve: cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  quenlor::site::ServeSettings context;
  context.window_origin = "http://127.0.0.1:" + std::to_string(bound);
  // The reader's own policy, so that the site is tried in a browser under the rules it meets there.
  context.content_security_policy = policy;
  // Every method, with or without a body, gets the resolver's answer.
  const quenlor::serve::Handler handler = [&](const quenlor::serve::Request& request) {
    // The raw target (path and query, still percent-encoded) in the private-scheme form.
    const auto answer = quenlor::site::handle_site_request(source, "quenlor://localhost" + request.target, context);
    quenlor::serve::Answer sent{answer.status, {}, answer.body};
    bool typed = false;
    for (const auto& header : answer.headers) {
      if (!quenlor::site::is_sendable_header_value(header.value)) continue;
      typed = typed || header.name == "Content-Type";
      sent.headers.emplace_back(header.name, header.value);
    }
    if (!typed) sent.headers.emplace_back("Content-Type", "application/octet-stream");
    return sent;
  };
  std::cout << "quenlor-serve: serving " << (root.empty() ? std::string("the compiled-in site") : root) << " at "
            << context.window_origin << "/" << std::endl;
  quenlor::serve::serve_forever(handler);
}
