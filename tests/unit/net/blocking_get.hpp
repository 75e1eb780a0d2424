#pragma once
// One GET run to its end on the calling thread, on an engine and context of its own: for tests,
// which have no runtime to wait on.

#include "net/http_client.hpp"

#include <asio/io_context.hpp>

#include <optional>
#include <string>

namespace quenlor::test {

inline Result<net::Response> blocking_get(const std::string& url, const net::ClientOptions& options) {
  asio::io_context io;
  std::optional<Result<net::Response>> answer;
  {
    net::TransferEngine engine(io.get_executor());
    engine.start(url, options, [&](Result<net::Response> outcome) { answer.emplace(std::move(outcome)); });
    io.run();
  }
  return answer ? std::move(*answer) : Result<net::Response>(Failure{"the transfer never completed"});
}

}  // namespace quenlor::test
