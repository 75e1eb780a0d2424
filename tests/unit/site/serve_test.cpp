// Drives the real quenlor-serve executable over HTTP on a free loopback port.
#include "test_store.hpp"

#include "site_data/compiled_store.hpp"

#include <httplib.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>

// POSIX leaves it to the program to declare this variable. It is passed on so that the server runs
// with the test's own environment.
extern char** environ;

namespace {

// The defaults mean that nothing was started: pid -1 and output -1 make stop_server skip its
// steps, and port 0 says that no address was read.
struct Served {
  pid_t pid = -1;
  int port = 0;
  int output = -1;
};

// Starts quenlor-serve with `args` and reads the address it prints.
Served start_server(std::vector<std::string> args) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the write end of the pipe, which is how the printed
  // address gets back to the test.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  args.insert(args.begin(), QUENLOR_SERVE_PATH);
  // These pointers refer to the strings inside args, so args must not change before the spawn. The
  // list has to end with a null pointer.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Served served;
  const int rc = posix_spawn(&served.pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its copy of the write end. Otherwise a child that exits without printing
  // a line would never cause end of file, and the read loop below would wait forever.
  close(pipe_fds[1]);
  if (rc != 0) return {};
  served.output = pipe_fds[0];
  std::string line;
  char c;
  while (read(served.output, &c, 1) == 1 && c != '\n') line.push_back(c);
  std::smatch match;
  if (std::regex_search(line, match, std::regex(R"(127\.0\.0\.1:(\d+))"))) served.port = std::stoi(match[1]);
  return served;
}

void stop_server(Served& served) {
  // The guard matters because kill with pid -1 would signal every process the user may signal.
  // Waiting afterwards collects the child, so no zombie is left behind.
  if (served.pid > 0) {
    kill(served.pid, SIGTERM);
    waitpid(served.pid, nullptr, 0);
  }
  if (served.output >= 0) close(served.output);
}

// For arguments that make the program end by itself: nothing is sent to stop it, and waitpid has
// no time limit.
int exit_status_of(std::vector<std::string> args) {
  Served served = start_server(std::move(args));
  int status = 0;
  waitpid(served.pid, &status, 0);
  close(served.output);
  // The exit code is only meaningful after a normal exit. Death by a signal gives -1, which can't
  // be mistaken for a real status.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string file_text(const std::string& relative) {
  std::ifstream in(quenlor::test::placeholder_site() / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(QuenlorServe, AnswersEveryMethodThroughTheResolver) {
  Served served = start_server({"--port", "0", "--root", quenlor::test::placeholder_site().string()});
  ASSERT_GT(served.port, 0);
  httplib::Client client("127.0.0.1", served.port);
  // Over HTTP the allowed origin is the server's own address with the port it was given, so it can
  // only be built once the server has started.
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

  // The same climb is written plainly, with escaped dots and with escaped backslashes. Keys keep
  // "..", so none of them names a stored file and the home page answers.
  for (const char* escape : {"/../../../etc/passwd", "/%2E%2E/%2E%2E/etc/passwd", "/..%5C..%5Cetc%5Cpasswd"}) {
    auto home = client.Get(escape);
    ASSERT_TRUE(home) << escape;
    EXPECT_EQ(home->body, file_text("index.html")) << escape;  // never a file outside the folder
  }
  stop_server(served);
}

// Without --root the server uses the store linked into it. The test links the same store and
// compares against that, not against files on disk.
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
  // In turn: a flag without its value, a port that is no number, a port above 65535, a folder that
  // does not exist, and an unknown flag.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--port"}, {"--port", "http"}, {"--port", "70000"}, {"--root", "/no/such/folder"}, {"--verbose"}}) {
    EXPECT_EQ(exit_status_of(args), 2) << args[0];
  }
}

}  // namespace
