// The application handle every backend shares, over a backend whose main thread is a thread of
// the test: window work runs there, callers elsewhere wait for it, and once the loop has ended
// every call answers at once instead of waiting for ever.
#include "shell/core/backend.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quenlor::shell {
namespace {

// Stands in for a real window: scripts are kept in the order they were evaluated, for the test to
// read later.
struct Window {
  std::string label;
  std::vector<std::string> evaluated;
};

// A main loop on a thread of its own, with windows that are records.
class LoopBackend final : public RegistryBackend<Window> {
 public:
  WindowRegistry<Window> windows;
  std::vector<std::string> themes;
  bool released = false;

  LoopBackend() : RegistryBackend(windows) {}
  // Joins the loop before the members it uses are destroyed; destroying a thread that is still
  // joinable would end the program.
  ~LoopBackend() override { end_loop(); }

  void start_loop() {
    loop_ = std::thread([this] {
      // Set by the loop thread itself and read from others, hence atomic. Until then it holds the
      // default id, which matches no running thread, so on_main_thread is false everywhere.
      main_ = std::this_thread::get_id();
      std::unique_lock lock(mutex_);
      for (;;) {
        ready_.wait(lock, [this] { return ended_ || !tasks_.empty(); });
        // Checked before the queue is touched, so tasks still waiting when the loop ends are
        // dropped, not run.
        if (ended_) return;
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        // The task runs without the lock, so it can call post itself and other threads can queue
        // work meanwhile. Tasks still run one at a time, in the order posted.
        lock.unlock();
        task();
        lock.lock();
      }
    });
  }

  // Can be called again, as the destructor does after a test has ended the loop: the thread is no
  // longer joinable then. It must come from another thread, since a thread cannot join itself.
  void end_loop() {
    {
      const std::lock_guard lock(mutex_);
      ended_ = true;
    }
    ready_.notify_all();
    if (loop_.joinable()) loop_.join();
  }

  bool on_main_thread() const override { return std::this_thread::get_id() == main_; }
  bool post(std::function<void()> task) override {
    {
      const std::lock_guard lock(mutex_);
      // Tested under the lock that end_loop sets it under, so no task is queued once the loop has
      // been told to end.
      if (ended_) return false;
      tasks_.push_back(std::move(task));
    }
    ready_.notify_all();
    return true;
  }
  std::string engine_version() override { return "1.2.3"; }
  void create_window(const WindowOptions& options, std::function<void(Result<void>)> done) override {
    // A label names one window: a second request for it fails and leaves the first window as it
    // was. Either way `done` is called before this returns.
    if (windows.find(options.label)) return done(Failure{"taken"});
    windows.add(std::make_unique<Window>(Window{options.label, {}}));
    done({});
  }
  void release_windows() override { released = true; }

 protected:
  void evaluate_in(Window& window, std::string script) override { window.evaluated.push_back(std::move(script)); }
  std::unique_ptr<WindowProbe> probe_of(Window&) override { return nullptr; }
  void set_theme_of(Window& window, bool dark) override {
    themes.push_back(window.label + (dark ? " dark" : " light"));
  }

 private:
  std::thread loop_;
  std::atomic<std::thread::id> main_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  bool ended_ = false;
};

TEST(SharedAppHandle, CarriesWindowWorkToTheMainThreadAndWaitsForIt) {
  auto backend = std::make_shared<LoopBackend>();
  backend->start_loop();
  const auto app = make_app_handle(backend);

  EXPECT_TRUE(app->create_window("main", "quenlor://localhost/").ok());
  EXPECT_EQ(app->create_window("main", "quenlor://localhost/").error().message, "taken");
  EXPECT_TRUE(app->create_window("external", "https://example.com/").ok());
  // The labels come back sorted, not in order of creation: "main" was made first.
  EXPECT_EQ(app->window_labels(), (std::vector<std::string>{"external", "main"}));
  EXPECT_TRUE(app->has_window("main"));
  EXPECT_FALSE(app->has_window("gone"));
  EXPECT_TRUE(app->evaluate_script("main", "1"));
  EXPECT_FALSE(app->evaluate_script("gone", "1"));
  EXPECT_TRUE(app->set_window_theme("external", true).ok());
  EXPECT_EQ(app->set_window_theme("gone", true).error().message, "窗口不存在");
  EXPECT_EQ(app->window_operation("window:title", "gone").error().message, "窗口不存在");
  EXPECT_EQ(app->engine_version(), "1.2.3");
  app->clean_up();
  EXPECT_TRUE(backend->released);
  // Joining the loop thread first lets this thread read the windows and themes below without a
  // lock.
  backend->end_loop();

  EXPECT_EQ(backend->windows.find("main")->evaluated, std::vector<std::string>{"1"});
  EXPECT_EQ(backend->themes, std::vector<std::string>{"external dark"});
}

TEST(SharedAppHandle, AnswersAtOnceOnceTheLoopHasEnded) {
  auto backend = std::make_shared<LoopBackend>();
  backend->start_loop();
  // Ending the loop is what makes post refuse work. A backend whose loop was never started would
  // accept tasks and leave them queued.
  backend->end_loop();
  const auto app = make_app_handle(backend);
  const std::string gone = "the window shell has ended";
  EXPECT_EQ(app->create_window("main", "quenlor://localhost/").error().message, gone);
  EXPECT_EQ(app->window_operation("window:title", "main").error().message, gone);
  EXPECT_EQ(app->set_window_theme("main", true).error().message, gone);
  EXPECT_FALSE(app->has_window("main"));
  EXPECT_FALSE(app->evaluate_script("main", "1"));
  EXPECT_TRUE(app->window_labels().empty());
  app->clean_up();
  // With no loop left to carry the work, clean_up returns without release_windows having run,
  // unlike in the test above.
  EXPECT_FALSE(backend->released);
}

}  // namespace
}  // namespace quenlor::shell
