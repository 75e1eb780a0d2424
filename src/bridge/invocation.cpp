/*
 * Tracks one owed answer in settle_: while the callback is non-empty the page still waits, and
 * resolve, reject, destruction and overwriting by assignment all end in settle(), which empties
 * it.
 */
#include "bridge/invocation.hpp"

namespace quenlor::bridge {

Responder::Responder(Settle settle) : settle_(std::move(settle)) {}

Responder::Responder(Responder&& other) noexcept : settle_(std::move(other.settle_)) {
  other.settle_ = nullptr;  // a moved-from function is not guaranteed to be empty
}

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    // Overwriting a responder that still owes an answer would lose its callback, so that call is
    // rejected first.
    if (settle_) reject("the call ended without an answer");
    settle_ = std::move(other.settle_);
    other.settle_ = nullptr;
  }
  return *this;
}

Responder::~Responder() {
  if (settle_) reject("the call ended without an answer");
}

void Responder::resolve(nlohmann::ordered_json value) { settle(std::move(value)); }

void Responder::reject(std::string message) { settle(Failure{std::move(message)}); }

void Responder::settle(Result<nlohmann::ordered_json> outcome) {
  if (!settle_) return;
  // The member is emptied before the callback runs, so an answer given from inside the callback
  // meets the check above and does nothing.
  auto settle = std::move(settle_);
  settle_ = nullptr;
  settle(std::move(outcome));
}

std::string not_found_message(std::string_view command) { return "Command " + std::string(command) + " not found"; }

std::string not_allowed_message(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace quenlor::bridge
