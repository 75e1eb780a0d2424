// The application handle every backend shares: each call may come from any thread; window work is
// carried to the main thread and, where the caller needs the answer, waited for there, unless the
// caller is on the main thread already. Once the event loop has ended nothing waits for it.
#include "shell/core/backend.hpp"
#include "util/user_texts.hpp"

#include <cstdio>
#include <cstdlib>
#include <future>

namespace quenlor::shell {

namespace {

constexpr const char* kLoopGone = "the window shell has ended";

class SharedAppHandle final : public AppHandle {
 public:
  explicit SharedAppHandle(std::shared_ptr<Backend> backend) : backend_(std::move(backend)) {}

  void post(std::function<void()> task) override { backend_->post(std::move(task)); }

  bool evaluate_script(std::string_view label, std::string script) override {
    return on_main<bool>(false, [this, label = std::string(label), script = std::move(script)]() mutable {
      return backend_->evaluate(label, std::move(script));
    });
  }

  Result<void> create_window(std::string label, std::string url) override {
    WindowOptions options;  // the shell's defaults for a window built in code
    options.label = std::move(label);
    options.url = std::move(url);
    if (backend_->on_main_thread()) {
      // On the main thread a web view made later cannot be waited for: the same loop makes it.
      // What fails at once is the answer; a web view that fails later is reported on standard
      // error.
      struct Pending {
        bool returned = false;
        Result<void> outcome;
      };
      auto pending = std::make_shared<Pending>();
      backend_->create_window(options, [pending](Result<void> done) {
        if (!pending->returned)
          pending->outcome = std::move(done);
        else if (!done.ok())
          std::fprintf(stderr, "%s\n", done.error().message.c_str());
      });
      pending->returned = true;
      return std::move(pending->outcome);
    }
    auto promise = std::make_shared<std::promise<Result<void>>>();
    auto answer = promise->get_future();
    if (!backend_->post([this, promise, options = std::move(options)] {
          backend_->create_window(options, [promise](Result<void> done) { promise->set_value(std::move(done)); });
        })) {
      return Failure{kLoopGone};
    }
    return answer.get();
  }

  bool has_window(std::string_view label) override {
    return on_main<bool>(false, [this, label = std::string(label)] { return backend_->has_window(label); });
  }

  std::vector<std::string> window_labels() override {
    return on_main<std::vector<std::string>>({}, [this] { return backend_->window_labels(); });
  }

  Result<nlohmann::ordered_json> window_operation(std::string_view operation, std::string_view label) override {
    using Answer = Result<nlohmann::ordered_json>;
    return on_main<Answer>(Failure{kLoopGone},
                           [this, operation = std::string(operation), label = std::string(label)]() -> Answer {
                             const auto probe = backend_->probe(label);
                             if (!probe) return Failure{std::string(texts::kNoSuchWindow)};
                             return shell::window_operation(operation, *probe);
                           });
  }

  Result<void> set_window_theme(std::string_view label, bool dark) override {
    return on_main<Result<void>>(Failure{kLoopGone}, [this, label = std::string(label), dark]() -> Result<void> {
      if (!backend_->set_theme(label, dark)) return Failure{std::string(texts::kNoSuchWindow)};
      return {};
    });
  }

  std::string engine_version() override { return backend_->engine_version(); }

  void clean_up() override {
    on_main<bool>(false, [this] {
      backend_->release_windows();
      return true;
    });
    std::fflush(nullptr);
  }

  [[noreturn]] void exit(int status) override {
    std::fflush(nullptr);
    // At once: detached workers may be blocked on the network and nothing waits for them.
    std::_Exit(status);
  }

 private:
  // `work`'s answer, run on the main thread; `gone` when the loop has ended and never will run it.
  template <typename R, typename F>
  R on_main(R gone, F work) {
    if (backend_->on_main_thread()) return work();
    auto promise = std::make_shared<std::promise<R>>();
    auto answer = promise->get_future();
    if (!backend_->post([promise, work = std::move(work)]() mutable { promise->set_value(work()); })) return gone;
    return answer.get();
  }

  std::shared_ptr<Backend> backend_;
};

}  // namespace

AppPtr make_app_handle(std::shared_ptr<Backend> backend) {
  return std::make_shared<SharedAppHandle>(std::move(backend));
}

}  // namespace quenlor::shell
