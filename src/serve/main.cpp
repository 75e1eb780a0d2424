// quenlor-serve: the development server. Answers every request on 127.0.0.1 through the site
// request resolver, from the store compiled into it or (with --root) from a site folder.
#include "directory_source.hpp"
#include "http_server.hpp"
#include "site/resolver.hpp"
#include "site_data/compiled_store.hpp"

#include <iostream>
#include <memory>
#include <string>

namespace {

constexpr int kDefaultPort = 1420;

// Returns the exit code for bad arguments so that main can return the call directly; --help
// ignores it and exits with 0.
int usage(std::string_view problem) {
  std::cerr << "quenlor-serve: " << problem << "\n"
            << "usage: quenlor-serve [--port N] [--root DIR]\n"
            << "  --port N    listen on 127.0.0.1:N (default " << kDefaultPort << "; 0 picks a free port)\n"
            << "  --root DIR  serve the site folder DIR instead of the compiled-in store\n";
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

}  // namespace

int main(int argc, char** argv) {
  int port = kDefaultPort;
  std::string root;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      usage("serves the reading site for development");
      return 0;
    }
    // Checked before either branch reads argv[++i], which would otherwise step past the last
    // argument.
    if ((arg == "--port" || arg == "--root") && i + 1 >= argc) return usage(arg + " needs a value");
    if (arg == "--port") {
      const auto parsed = parse_port(argv[++i]);
      if (!parsed) return usage(std::string("not a port number: ") + argv[i]);
      port = *parsed;
    } else if (arg == "--root") {
      root = argv[++i];
      // An empty value is not a folder either, so an empty root after the loop means that --root
      // was not given.
      if (!std::filesystem::is_directory(root)) return usage("not a folder: " + root);
    } else {
      return usage("unknown argument: " + arg);
    }
  }

  // Declared at this level because source refers to the object for as long as the server runs.
  std::unique_ptr<quenlor::serve::DirectorySource> directory;
  if (!root.empty()) directory = std::make_unique<quenlor::serve::DirectorySource>(root);
  const quenlor::site::SiteSource& source =
      directory ? static_cast<const quenlor::site::SiteSource&>(*directory) : quenlor::site_data::compiled_site_store();

  // Listening comes before the origin is built: with --port 0 the real port is known only from the
  // returned value.
  const int bound = quenlor::serve::listen_on_loopback(port);
  if (bound < 0) {
    std::cerr << "quenlor-serve: cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  quenlor::site::ServeSettings context;
  context.window_origin = "http://127.0.0.1:" + std::to_string(bound);
  // Every method, with or without a body, gets the resolver's answer.
  const quenlor::serve::Handler handler = [&](const quenlor::serve::Request& request) {
    // The raw target (path and query, still percent-encoded) in the private-scheme form.
    const auto answer = quenlor::site::handle_site_request(source, "quenlor://localhost" + request.target, context);
    quenlor::serve::Answer sent{answer.status, {}, answer.body};
    // Set only by a Content-Type that is really sent. If its value is rejected below, the header
    // is dropped and the octet-stream default takes its place.
    bool typed = false;
    for (const auto& header : answer.headers) {
      if (!quenlor::site::is_sendable_header_value(header.value)) continue;
      typed = typed || header.name == "Content-Type";
      sent.headers.emplace_back(header.name, header.value);
    }
    if (!typed) sent.headers.emplace_back("Content-Type", "application/octet-stream");
    return sent;
  };
  // std::endl flushes the line now; the next call never returns, so buffered output could
  // otherwise stay unseen when piped.
  std::cout << "quenlor-serve: serving " << (root.empty() ? std::string("the compiled-in site") : root) << " at "
            << context.window_origin << "/" << std::endl;
  // The handler captures main's locals by reference, which holds because this call never returns.
  // Several workers may run it at once, so whatever it shares between requests must tolerate
  // concurrent use.
  quenlor::serve::serve_forever(handler);
}
