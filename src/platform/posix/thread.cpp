/*
 * Runs a function on a new pthread with a chosen stack size and blocks until it has finished; the
 * other calls tell a thread its own stack size and name. Name and body travel in a heap-allocated
 * ThreadStart, which belongs to the new thread once pthread_create has succeeded.
 */
#include "platform/thread.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>

namespace quenlor::platform {

namespace {

struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

void* thread_main(void* raw) {
  // Takes ownership, so the block is freed when the body has returned.
  const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
  // Linux limits thread names to 15 bytes; a longer name is cut rather than refused.
  pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
  start->body();
  return nullptr;
}

// The pthread calls return their error code instead of setting errno, so it is passed in.
std::string error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

}  // namespace

std::optional<std::string> run_with_stack(std::string_view name, std::size_t stack_bytes, std::function<void()> body) {
  pthread_attr_t attributes;
  if (const int code = pthread_attr_init(&attributes); code != 0) return error_text(code);
  const std::unique_ptr<pthread_attr_t, int (*)(pthread_attr_t*)> attributes_guard(&attributes, pthread_attr_destroy);
  // A size below PTHREAD_STACK_MIN is refused here, before any thread exists.
  if (const int code = pthread_attr_setstacksize(&attributes, stack_bytes); code != 0) return error_text(code);

  auto start = std::make_unique<ThreadStart>(ThreadStart{std::string(name), std::move(body)});
  pthread_t thread;
  // Only lent at this point: if no thread starts, start still owns the block and frees it.
  if (const int code = pthread_create(&thread, &attributes, thread_main, start.get()); code != 0) {
    return error_text(code);
  }
  static_cast<void>(start.release());  // owned by the thread now
  if (const int code = pthread_join(thread, nullptr); code != 0) return error_text(code);
  return std::nullopt;
}

std::size_t current_stack_size() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  std::size_t size = 0;
  pthread_attr_getstacksize(&attributes, &size);
  pthread_attr_destroy(&attributes);
  return size;
}

std::string current_thread_name() {
  // Room for 15 bytes and the closing NUL; the zero fill gives an empty name if the call fails.
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

}  // namespace quenlor::platform
