/*
 * Runs a loopback HTTP server for the end of a browser sign-in and passes its result to one
 * waiting thread. Handle answers each request on the server's threads. A request whose state
 * parameter matches fills a single mutex-guarded slot and wakes Wait. Wait returns that stored
 * outcome, or kStopped when its stop token fires first. The first matching request wins, and the
 * slot is never cleared, so repeated Waits return the same outcome.
 */
#include "internal/auth/callback_server.h"

#include <openssl/crypto.h>

#include <map>
#include <string_view>
#include <utility>

#include "internal/auth/callback_page.h"
#include "internal/auth/form_post.h"

namespace orvo::auth {
namespace {

// Checks the length first, then calls CRYPTO_memcmp, whose running time does not depend on where
// the bytes differ. A state of a different length is refused without comparing.
bool SameState(const std::string& given, const std::string& expected) {
  return given.size() == expected.size() &&
         CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

}  // namespace

// The handler captures this. http_ is declared last, so it starts after state_, mutex_ and the
// slot exist and is destroyed before them.
CallbackServer::CallbackServer(std::string state, int port)
    : state_(std::move(state)),
      http_(port, [this](const HttpRequest& request) { return Handle(request); }) {}

CallbackServer::~CallbackServer() { Shutdown(); }

void CallbackServer::Shutdown() { http_.Shutdown(); }

CallbackServer::Outcome CallbackServer::Wait(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  // The stop-token wait returns the predicate's value, which is false only when stop was requested
  // while the slot was still empty. A code that arrived before the stop still wins.
  if (!handed_over_.wait(lock, stop, [this] { return slot_.has_value(); })) return Outcome{};
  // Returns a copy and leaves the slot filled.
  return *slot_;
}

HttpResponse CallbackServer::Handle(const HttpRequest& request) {
  // The raw target's query decoded as a form, so "+" is the blank the browser meant.
  size_t mark = request.target.find('?');
  // Without a '?' the query is empty, so every parameter lookup below yields null.
  std::map<std::string, std::string> query = ParseQuery(
      mark == std::string::npos ? "" : std::string_view(request.target).substr(mark + 1));
  auto param = [&query](const char* key) -> const std::string* {
    auto it = query.find(key);
    return it == query.end() ? nullptr : &it->second;
  };
  const std::string* state = param("state");
  // Without a matching state nothing is handed over, whatever else the request carries.
  bool ours = state != nullptr && SameState(*state, state_);
  std::optional<Outcome> outcome;
  // An error parameter takes precedence, so a request carrying both error and code hands over
  // kError.
  if (const std::string* error = param("error"); ours && error != nullptr) {
    const std::string* description = param("error_description");
    outcome = Outcome{.kind = Outcome::Kind::kError,
                      .code = "",
                      .error = *error,
                      .description = description ? *description : ""};
  } else if (const std::string* code = param("code"); ours && code != nullptr) {
    outcome = Outcome{.kind = Outcome::Kind::kCode, .code = *code, .error = "", .description = ""};
  }
  // Only a handed-over error gets the failure page. Requests with a foreign state or no
  // parameters, for example /favicon.ico, get the success page.
  bool failed = outcome && outcome->kind == Outcome::Kind::kError;
  std::string_view page = failed ? FailurePage() : SuccessPage();
  HttpResponse response{
      .status = 200, .content_type = "text/html; charset=utf-8", .body = std::string(page)};
  // With nothing to hand over, the request is answered without touching the lock.
  if (!outcome) return response;
  std::lock_guard lock(mutex_);
  if (slot_) return response;  // one slot: a later hand-over is dropped
  slot_ = std::move(outcome);
  handed_over_.notify_all();
  return response;
}

}  // namespace orvo::auth
