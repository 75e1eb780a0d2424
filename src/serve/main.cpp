// quenlor-serve: the development server. Answers every request on 127.0.0.1 through the site
// request resolver, from the store compiled into it or (with --root) from a site folder.
#include "directory_source.hpp"
#include "site/resolver.hpp"
#include "site_data/compiled_store.hpp"

#include <httplib.h>

#include <iostream>
#include <memory>
#include <string>

namespace {

constexpr int kDefaultPort = 1420;

int usage(std::string_view problem) {
  std::cerr << "quenlor-serve: " << problem << "\n"
            << "usage: quenlor-serve [--port N] [--root DIR]\n"
            << "  --port N    listen on 127.0.0.1:N (default " << kDefaultPort << "; 0 picks a free port)\n"
            << "  --root DIR  serve the site folder DIR instead of the compiled-in store\n";
  return 2;
}

std::optional<int> parse_port(const std::string& text) {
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
    if ((arg == "--port" || arg == "--root") && i + 1 >= argc) return usage(arg + " needs a value");
    if (arg == "--port") {
      const auto parsed = parse_port(argv[++i]);
      if (!parsed) return usage(std::string("not a port number: ") + argv[i]);
      port = *parsed;
    } else if (arg == "--root") {
      root = argv[++i];
      if (!std::filesystem::is_directory(root)) return usage("not a folder: " + root);
    } else {
      return usage("unknown argument: " + arg);
    }
  }

  std::unique_ptr<quenlor::serve::DirectorySource> directory;
  if (!root.empty()) directory = std::make_unique<quenlor::serve::DirectorySource>(root);
  const quenlor::site::SiteSource& source =
      directory ? static_cast<const quenlor::site::SiteSource&>(*directory) : quenlor::site_data::compiled_site_store();

  httplib::Server server;
  quenlor::site::ServeSettings context;
  auto handler = [&](const httplib::Request& request, httplib::Response& response) {
    // Send the resolver's bytes as they are. The system's cpp-httplib is built with on-the-fly
    // Brotli and gzip, which would otherwise recompress every page per request (hundreds of
    // milliseconds a page); the request object is the server's own, so dropping the header is sound.
    const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");
    // The raw target (path and query, still percent-encoded) in the private-scheme form.
    const std::string uri = "quenlor://localhost" + request.target;
    const auto answer = quenlor::site::handle_site_request(source, uri, context);
    response.status = answer.status;
    std::string content_type = "application/octet-stream";
    for (const auto& header : answer.headers) {
      if (header.name == "Content-Type") {
        content_type = header.value;
      } else if (quenlor::site::is_sendable_header_value(header.value)) {
        response.set_header(header.name, header.value);
      }
    }
    response.set_content(reinterpret_cast<const char*>(answer.body.data()), answer.body.size(), content_type);
  };
  const char* everything = R"(.*)";
  server.Get(everything, handler);
  server.Post(everything, handler);
  server.Put(everything, handler);
  server.Patch(everything, handler);
  server.Delete(everything, handler);
  server.Options(everything, handler);

  const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound < 0) {
    std::cerr << "quenlor-serve: cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }
  context.window_origin = "http://127.0.0.1:" + std::to_string(bound);
  std::cout << "quenlor-serve: serving " << (root.empty() ? std::string("the compiled-in site") : root) << " at "
            << context.window_origin << "/" << std::endl;
  return server.listen_after_bind() ? 0 : 1;
}
