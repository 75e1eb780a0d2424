// Drives the real quenlor-serve executable over HTTP on a free loopback port.
#include "site/test_store.hpp"

#include "site_data/compiled_store.hpp"

#include <httplib.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>

extern char** environ;

namespace {

struct Served {
  pid_t pid = -1;
  int port = 0;
  int output = -1;
};

// Starts quenlor-serve with `args` (through `launcher`, a command that runs the rest) and reads
// the address it prints.
Served start_server(std::vector<std::string> args, std::vector<std::string> launcher = {}) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  args.insert(args.begin(), QUENLOR_SERVE_PATH);
  args.insert(args.begin(), launcher.begin(), launcher.end());
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  Served served;
  const int rc = posix_spawnp(&served.pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (rc != 0) return {};
  served.output = pipe_fds[0];
  std::string line;
  char c;
  while (read(served.output, &c, 1) == 1 && c != '\n')
    line.push_back(c);
  std::smatch match;
  if (std::regex_search(line, match, std::regex(R"(127\.0\.0\.1:(\d+))"))) served.port = std::stoi(match[1]);
  return served;
}

void stop_server(Served& served) {
  if (served.pid > 0) {
    kill(served.pid, SIGTERM);
    waitpid(served.pid, nullptr, 0);
  }
  if (served.output >= 0) close(served.output);
}

int exit_status_of(std::vector<std::string> args) {
  Served served = start_server(std::move(args));
  int status = 0;
  waitpid(served.pid, &status, 0);
  close(served.output);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string file_text(const std::string& relative) {
  std::ifstream in(quenlor::test::placeholder_site() / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sends `request` as it is (no client fills anything in) and returns the whole answer.
std::string raw_exchange(int port, const std::string& request) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = recv(fd, buffer, sizeof(buffer), 0)) > 0)
      answer.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return answer;
}

// A connection to the server whose reads give up after `wait`; -1 when it cannot connect.
int connect_to(int port, std::chrono::seconds wait = std::chrono::seconds(60)) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  timeval limit{static_cast<time_t>(wait.count()), 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The status line of the answer to a fresh GET of the home page, or "" when none came within
// `wait`.
std::string status_line_within(int port, std::chrono::seconds wait) {
  const int fd = connect_to(port, wait);
  if (fd < 0) return "";
  const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  std::string answer;
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[256];
    ssize_t n = 0;
    while (answer.find("\r\n") == std::string::npos && (n = recv(fd, buffer, sizeof(buffer), 0)) > 0)
      answer.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  const auto end = answer.find("\r\n");
  return end == std::string::npos ? "" : answer.substr(0, end);
}

std::string body_of(const std::string& answer) {
  const auto end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

TEST(QuenlorServe, AnswersEveryMethodThroughTheResolver) {
  Served served = start_server({"--port", "0", "--root", quenlor::test::placeholder_site().string()});
  ASSERT_GT(served.port, 0);
  httplib::Client client("127.0.0.1", served.port);
  const std::string origin = "http://127.0.0.1:" + std::to_string(served.port);

  auto get = client.Get("/zelk/2031-04abcd/2031-04abcd-07/1271?x=1");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 200);
  EXPECT_EQ(get->get_header_value("Content-Type"), "text/html");
  EXPECT_EQ(get->get_header_value("Access-Control-Allow-Origin"), origin);
  EXPECT_EQ(get->body, file_text("zelk/2031-04abcd/2031-04abcd-07/1271.html"));

  auto post = client.Post("/static/themes/o/js/js.js", "ignored body", "text/plain");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 200);
  EXPECT_EQ(post->get_header_value("Content-Type"), "text/javascript");
  EXPECT_EQ(post->body, file_text("static/themes/o/js/js.js"));

  auto head = client.Head("/pagefind/index/zh-cn_0000001.pf_index");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->get_header_value("Content-Type"), "application/gzip");

  auto gz = client.Get("/pagefind/index/zh-cn_0000001.pf_index", {{"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(gz);
  EXPECT_EQ(gz->body, file_text("pagefind/index/zh-cn_0000001.pf_index"));  // still the kit's gzip bytes

  // Pages go out as the resolver made them, never recompressed on the way.
  auto page = client.Get("/", {{"Accept-Encoding", "br, gzip"}});
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->has_header("Content-Encoding"));
  EXPECT_EQ(page->body, file_text("index.html"));

  for (const char* escape : {"/../../../etc/passwd", "/%2E%2E/%2E%2E/etc/passwd", "/..%5C..%5Cetc%5Cpasswd"}) {
    auto home = client.Get(escape);
    ASSERT_TRUE(home) << escape;
    EXPECT_EQ(home->body, file_text("index.html")) << escape;  // never a file outside the folder
  }
  stop_server(served);
}

TEST(QuenlorServe, ServesTheCompiledInStore) {
  Served served = start_server({"--port", "0"});
  ASSERT_GT(served.port, 0);
  httplib::Client client("127.0.0.1", served.port);
  auto home = client.Get("/");
  ASSERT_TRUE(home);
  EXPECT_EQ(home->status, 200);
  EXPECT_EQ(home->get_header_value("Content-Type"), "text/html");
  const auto expected = quenlor::site_data::compiled_site_store().look_up("/index.html");
  ASSERT_TRUE(expected);
  EXPECT_EQ(home->body, quenlor::test::text_of(*expected));
  stop_server(served);
}

TEST(QuenlorServe, BadFlagsGetUsageAndStatus2) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--port"}, {"--port", "http"}, {"--port", "70000"}, {"--root", "/no/such/folder"}, {"--verbose"}}) {
    EXPECT_EQ(exit_status_of(args), 2) << args[0];
  }
}

// Methods httplib would answer on its own (a POST or PATCH without a body, names it does not
// know) reach the resolver like every other request.
TEST(QuenlorServe, RequestsWithoutABodyAndUnknownMethodsGetTheResolversAnswer) {
  Served served = start_server({"--port", "0", "--root", quenlor::test::placeholder_site().string()});
  ASSERT_GT(served.port, 0);
  const std::string expected = file_text("static/themes/o/js/js.js");
  for (const char* method : {"POST", "PATCH", "PUT", "DELETE", "PROPFIND", "BREW", "GET"}) {
    const std::string answer = raw_exchange(
        served.port,
        std::string(method) + " /static/themes/o/js/js.js HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 ", 0), 0u) << method << ": " << answer.substr(0, answer.find('\r'));
    EXPECT_NE(answer.find("Content-Type: text/javascript\r\n"), std::string::npos) << method;
    EXPECT_EQ(body_of(answer), expected) << method;
  }
  // A body, announced or chunked, changes nothing.
  const std::string with_body =
      raw_exchange(served.port,
                   "POST /static/themes/o/js/js.js HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                   "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
  EXPECT_EQ(body_of(with_body), expected);
  stop_server(served);
}

// Links inside the folder may point anywhere inside it; nothing outside it is ever read.
TEST(QuenlorServe, SymbolicLinksNeverLeadOutOfTheRoot) {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / ("quenlor-serve-links-" + std::to_string(getpid()));
  fs::remove_all(base);
  const fs::path root = base / "site";
  const fs::path outside = base / "outside";
  fs::create_directories(root / "inner");
  fs::create_directories(outside);
  std::ofstream(root / "index.html") << "<p>home</p>";
  std::ofstream(root / "inner" / "page.html") << "<p>inner</p>";
  std::ofstream(outside / "secret.txt") << "secret";
  fs::create_symlink(outside / "secret.txt", root / "leak.txt");
  fs::create_directory_symlink(outside, root / "out");
  fs::create_symlink("../../outside/secret.txt", root / "inner" / "relative.txt");
  fs::create_symlink(root / "inner" / "page.html", root / "alias.html");
  fs::create_directory_symlink(root, base / "root-link");

  // The folder may itself be named through a link.
  Served served = start_server({"--port", "0", "--root", (base / "root-link").string()});
  ASSERT_GT(served.port, 0);
  httplib::Client client("127.0.0.1", served.port);
  for (const char* path : {"/leak.txt", "/out/secret.txt", "/inner/relative.txt"}) {
    auto answer = client.Get(path);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->body, "<p>home</p>") << path << ": the home page, never the file behind the link";
  }
  auto alias = client.Get("/alias.html");
  ASSERT_TRUE(alias);
  EXPECT_EQ(alias->body, "<p>inner</p>");
  stop_server(served);
  fs::remove_all(base);
}

// Clients that open a connection and never finish their request head, more of them than the
// server has descriptors: a fresh request is still answered, the idle ones are closed in time,
// and the server keeps running.
TEST(QuenlorServe, IdleConnectionsNeitherStallNorEndTheServer) {
  using namespace std::chrono_literals;
  Served served = start_server({"--port", "0", "--root", quenlor::test::placeholder_site().string()},
                               {"prlimit", "--nofile=256:256", "--"});
  ASSERT_GT(served.port, 0);
  std::vector<int> idle;
  for (int i = 0; i < 300; ++i) {
    const int fd = connect_to(served.port);
    ASSERT_GE(fd, 0) << i;
    const std::string unfinished = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    ASSERT_EQ(send(fd, unfinished.data(), unfinished.size(), MSG_NOSIGNAL), static_cast<ssize_t>(unfinished.size()));
    idle.push_back(fd);
  }
  // Within a second on an idle machine; the deadline leaves room for a loaded one.
  std::string status;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (status.empty() && std::chrono::steady_clock::now() < deadline)
    status = status_line_within(served.port, 1s);
  EXPECT_EQ(status, "HTTP/1.1 200 OK") << "a fresh request while 300 idle connections are open";
  EXPECT_EQ(waitpid(served.pid, nullptr, WNOHANG), 0) << "the server still runs";

  // Every idle connection is closed by the server: made room for, or out of time for its head.
  for (const int fd : idle) {
    char byte = 0;
    const ssize_t got = recv(fd, &byte, 1, 0);
    // Closed with a FIN, or a reset when the server had not read all of the head yet.
    EXPECT_TRUE(got == 0 || (got < 0 && errno == ECONNRESET)) << "closed by the server, not timed out";
    close(fd);
  }
  EXPECT_EQ(status_line_within(served.port, 30s), "HTTP/1.1 200 OK");
  EXPECT_EQ(waitpid(served.pid, nullptr, WNOHANG), 0) << "the server still runs";
  stop_server(served);
}

}  // namespace
