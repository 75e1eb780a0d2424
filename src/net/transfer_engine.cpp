// libcurl's multi interface on an Asio executor, the "socket action" way: libcurl names the
// sockets and the one timeout it wants watched; Asio waits for them without a thread and
// tells libcurl when one is ready. All calls into libcurl run on one strand.
#include "net/curl_handles.hpp"
#include "net/http_client.hpp"
#include "net/transfer.hpp"

#include <asio/bind_executor.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>

#if defined(_WIN32)
#include <asio/ip/tcp.hpp>
#else
#include <asio/posix/stream_descriptor.hpp>
#endif

#include <map>

namespace quenlor::net {
namespace {

// A socket libcurl owns and asked us to watch. Asio only borrows it: it is released, never
// closed, when libcurl says it is done with it (libcurl closes it itself).
#if defined(_WIN32)
using Borrowed = asio::ip::tcp::socket;
void borrow(Borrowed& borrowed, curl_socket_t socket, std::error_code& error) {
  borrowed.assign(asio::ip::tcp::v4(), socket, error);
}
void give_back(Borrowed& borrowed) {
  std::error_code ignored;
  (void)borrowed.release(ignored);
}
#else
using Borrowed = asio::posix::stream_descriptor;
void borrow(Borrowed& borrowed, curl_socket_t socket, std::error_code& error) { borrowed.assign(socket, error); }
void give_back(Borrowed& borrowed) { (void)borrowed.release(); }
#endif

struct Watch {
  Watch(const asio::any_io_executor& executor, curl_socket_t s) : borrowed(executor), socket(s) {}
  Borrowed borrowed;
  curl_socket_t socket;
  int wanted = 0;  // CURL_POLL_IN / _OUT / _INOUT
  bool reading = false;
  bool writing = false;
  bool gone = false;  // libcurl removed it; a wait still pending is stale

  void forget() {
    gone = true;
    std::error_code ignored;
    borrowed.cancel(ignored);
    give_back(borrowed);
  }
};

}  // namespace

struct TransferEngine::State : std::enable_shared_from_this<State> {
  explicit State(const asio::any_io_executor& runs_on)
      : executor(runs_on), strand(asio::make_strand(runs_on)), timer(strand) {}

  ~State() {
    // Only once the context no longer runs: nothing else touches these now.
    timer.cancel();
    for (auto& [socket, watch] : watches)
      watch->forget();
    for (auto& [handle, transfer] : transfers)
      curl_multi_remove_handle(multi.get(), handle);
    transfers.clear();
  }

  bool open() {
    ensure_curl_initialised();
    multi.reset(curl_multi_init());
    if (!multi) return false;
    curl_multi_setopt(multi.get(), CURLMOPT_SOCKETFUNCTION, &State::on_socket);
    curl_multi_setopt(multi.get(), CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi.get(), CURLMOPT_TIMERFUNCTION, &State::on_timer);
    curl_multi_setopt(multi.get(), CURLMOPT_TIMERDATA, this);
    return true;
  }

  // On the strand.
  void add(std::unique_ptr<Transfer> transfer) {
    CURL* handle = transfer->handle();
    const CURLMcode added = curl_multi_add_handle(multi.get(), handle);
    if (added != CURLM_OK) {
      complete(transfer->take_completion(),
               Failure{std::string("error sending request: ") + curl_multi_strerror(added)});
      return;
    }
    transfers.emplace(handle, std::move(transfer));
  }

  // libcurl: watch `socket` for `what`, or stop watching it. Called inside a libcurl call on
  // the strand; must not throw.
  static int on_socket(CURL*, curl_socket_t socket, int what, void* user, void*) noexcept {
    auto* self = static_cast<State*>(user);
    try {
      self->watch(socket, what);
      return 0;
    } catch (...) {
      return -1;  // libcurl fails the transfers on this socket
    }
  }

  void watch(curl_socket_t socket, int what) {
    auto found = watches.find(socket);
    if (what == CURL_POLL_REMOVE) {
      if (found != watches.end()) {
        found->second->forget();
        watches.erase(found);
      }
      return;
    }
    if (found == watches.end()) {
      auto made = std::make_shared<Watch>(strand, socket);
      std::error_code error;
      borrow(made->borrowed, socket, error);
      if (error) throw std::system_error(error);
      found = watches.emplace(socket, std::move(made)).first;
    }
    found->second->wanted = what;
    arm(found->second);
  }

  void arm(const std::shared_ptr<Watch>& watch) {
    if (watch->gone) return;
    if ((watch->wanted & CURL_POLL_IN) && !watch->reading) {
      watch->reading = true;
      watch->borrowed.async_wait(Borrowed::wait_read,
                                 asio::bind_executor(strand, [weak = weak_from_this(), watch](std::error_code error) {
                                   watch->reading = false;
                                   if (auto self = weak.lock(); self && !error && !watch->gone)
                                     self->ready(watch, CURL_CSELECT_IN);
                                 }));
    }
    if ((watch->wanted & CURL_POLL_OUT) && !watch->writing) {
      watch->writing = true;
      watch->borrowed.async_wait(Borrowed::wait_write,
                                 asio::bind_executor(strand, [weak = weak_from_this(), watch](std::error_code error) {
                                   watch->writing = false;
                                   if (auto self = weak.lock(); self && !error && !watch->gone)
                                     self->ready(watch, CURL_CSELECT_OUT);
                                 }));
    }
  }

  void ready(const std::shared_ptr<Watch>& watch, int event) {
    act(watch->socket, event);
    arm(watch);  // still wanted (and not removed meanwhile): wait again
  }

  // libcurl: call back after `timeout_ms` (-1: no timeout wanted). Never acts from here.
  static int on_timer(CURLM*, long timeout_ms, void* user) noexcept {
    auto* self = static_cast<State*>(user);
    try {
      if (timeout_ms < 0) {
        self->timer.cancel();
        return 0;
      }
      self->timer.expires_after(std::chrono::milliseconds(timeout_ms));
      self->timer.async_wait(asio::bind_executor(self->strand, [weak = self->weak_from_this()](std::error_code error) {
        if (auto me = weak.lock(); me && !error) me->act(CURL_SOCKET_TIMEOUT, 0);
      }));
      return 0;
    } catch (...) {
      return -1;
    }
  }

  void act(curl_socket_t socket, int events) {
    int running = 0;
    curl_multi_socket_action(multi.get(), socket, events, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* handle = message->easy_handle;
      const CURLcode code = message->data.result;
      curl_multi_remove_handle(multi.get(), handle);
      auto found = transfers.find(handle);
      if (found == transfers.end()) continue;
      std::unique_ptr<Transfer> transfer = std::move(found->second);
      transfers.erase(found);
      complete(transfer->take_completion(), transfer->finish(code));
    }
  }

  void complete(Completion done, Result<Response> outcome) {
    asio::post(executor,
               [done = std::move(done), outcome = std::move(outcome)]() mutable { done(std::move(outcome)); });
  }

  asio::any_io_executor executor;
  asio::strand<asio::any_io_executor> strand;
  asio::steady_timer timer;
  CurlMulti multi;
  std::map<CURL*, std::unique_ptr<Transfer>> transfers;
  std::map<curl_socket_t, std::shared_ptr<Watch>> watches;
};

TransferEngine::TransferEngine(const asio::any_io_executor& executor) : state_(std::make_shared<State>(executor)) {
  if (!state_->open()) throw std::runtime_error("libcurl cannot create a multi handle");
}

TransferEngine::~TransferEngine() = default;

void TransferEngine::start(std::string url, ClientOptions options, Completion done) {
  auto made = Transfer::make(std::move(url), std::move(options), done);
  if (!made.ok()) {
    state_->complete(std::move(done), made.error());
    return;
  }
  asio::post(state_->strand, [weak = std::weak_ptr<State>(state_), transfer = std::move(made.value())]() mutable {
    if (auto self = weak.lock()) self->add(std::move(transfer));
  });
}

asio::awaitable<Result<Response>> http_get(TransferEngine& engine, std::string url, ClientOptions options) {
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(Result<Response>)>(
      // NOLINTNEXTLINE(performance-unnecessary-value-param): both are moved on; the check misreads generic lambdas
      [&engine](auto handler, std::string target, ClientOptions settings) {
        // The engine's completion is copyable; the coroutine's handler is not.
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        engine.start(std::move(target), std::move(settings),
                     [shared](Result<Response> outcome) { (*shared)(std::move(outcome)); });
      },
      asio::use_awaitable, std::move(url), std::move(options));
}

}  // namespace quenlor::net
