#include "update/updater_module.hpp"

namespace quenlor::update {

asio::awaitable<Result<Answer>> UpdaterModule::call(std::string operation, nlohmann::json args,
                                                    std::shared_ptr<UpdateHost> host) {
  if (operation == kOperationCheck) co_return co_await check();
  if (operation == kOperationDownload) co_return co_await download();
  if (operation == kOperationInstall) co_return install(args, *host);
  if (operation == kOperationDownloadAndInstall) co_return co_await flows_.install_newest(std::move(host));
  co_return Result<Answer>(Failure{"unknown update operation " + operation});
}

asio::awaitable<Result<Answer>> UpdaterModule::check() {
  auto checked = co_await flows_.check();
  co_return checked.and_then([](const std::optional<UpdateRecord>& record) -> Result<Answer> {
    if (!record) return Answer(nullptr);
    return Answer{{"version", record->version.to_string()},
                  {"current_version", record->current_version.to_string()},
                  {"date", record->pub_date ? Answer(*record->pub_date) : Answer(nullptr)},
                  {"body", record->notes ? Answer(*record->notes) : Answer(nullptr)},
                  {"raw_json", record->raw_manifest}};
  });
}

asio::awaitable<Result<Answer>> UpdaterModule::download() {
  auto downloaded = co_await flows_.download_verified();
  co_return std::move(downloaded).and_then([this](VerifiedDownload&& verified) -> Result<Answer> {
    Answer answer{{"version", verified.record.version.to_string()}, {"size", verified.bytes.size()}};
    answer["id"] = pending_.keep(std::move(verified));
    return answer;
  });
}

Result<Answer> UpdaterModule::install(const nlohmann::json& args, UpdateHost& host) {
  const auto id = args.is_object() ? args.find("id") : args.end();
  if (!args.is_object() || id == args.end() || !id->is_number_integer() || id->get<std::int64_t>() < 0) {
    return Failure{"invalid args for `updater:install`: expected an object with the download's numeric `id`"};
  }
  const auto taken = pending_.take(id->get<std::uint64_t>());
  if (!taken) return Failure{"no verified download with id " + id->dump() + "; download the update first"};
  return flows_.install(*taken, host).and_then([] { return Result<Answer>(Answer(nullptr)); });
}

}  // namespace quenlor::update
