#pragma once
// The update global object's operations (module "updater"): the same flows as the commands,
// split so that a page can show what it downloaded before installing it.

#include "update/pending_downloads.hpp"
#include "update/update_flows.hpp"

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace quenlor::update {

class UpdaterModule {
 public:
  explicit UpdaterModule(UpdateFlows& flows) : flows_(flows) {}

  // The answer to one operation (identifiers in service.hpp).
  asio::awaitable<Result<Answer>> call(std::string operation, nlohmann::json args, std::shared_ptr<UpdateHost> host);

 private:
  asio::awaitable<Result<Answer>> check();
  asio::awaitable<Result<Answer>> download();
  Result<Answer> install(const nlohmann::json& args, UpdateHost& host);

  UpdateFlows& flows_;
  PendingDownloads pending_;
};

}  // namespace quenlor::update
