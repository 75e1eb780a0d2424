#pragma once
// The three commands' flows and the steps they share with the updater module. Every flow runs
// its own check, so a page always acts on what the server offers now.

#include "net/http_client.hpp"
#include "update/download.hpp"
#include "update/host.hpp"
#include "update/service.hpp"
#include "update/service_environment.hpp"
#include "update/update_check.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <memory>
#include <optional>

namespace quenlor::update {

class UpdateFlows {
 public:
  // Throws std::runtime_error when libcurl cannot set up its transfers.
  UpdateFlows(CheckParameters check, ServiceEnvironment environment, const asio::any_io_executor& executor);

  const ServiceEnvironment& environment() const { return environment_; }

  // Nullopt: nothing newer. A Failure has the update check's texts.
  asio::awaitable<Result<std::optional<UpdateRecord>>> check();
  // The newer release's installer, its signature checked.
  asio::awaitable<Result<VerifiedDownload>> download_verified();
  // Installs as this copy was installed; returns only when that failed.
  Result<void> install(const VerifiedDownload& verified, UpdateHost& host) const;

  // check_for_update's answer: {available, version, body}.
  asio::awaitable<Result<Answer>> check_answer();
  // download_and_install_update: the verified installer saved on the desktop, then the prompt
  // offering to run it.
  asio::awaitable<Result<Answer>> save_on_desktop(std::shared_ptr<UpdateHost> host);
  // do_install_update: the verified installer installed.
  asio::awaitable<Result<Answer>> install_newest(std::shared_ptr<UpdateHost> host);

 private:
  asio::awaitable<Result<UpdateRecord>> newer_release();

  const CheckParameters check_;
  const ServiceEnvironment environment_;
  net::TransferEngine transfers_;
};

}  // namespace quenlor::update
