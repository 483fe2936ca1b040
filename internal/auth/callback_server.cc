#include "internal/auth/callback_server.h"

#include <openssl/crypto.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "internal/auth/callback_page.h"
#include "internal/auth/form_post.h"
#include "internal/error.h"

namespace orvo::auth {
namespace {

constexpr const char* kHost = "127.0.0.1";

bool SameState(const std::string& given, const std::string& expected) {
  return given.size() == expected.size() &&
         CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

}  // namespace

CallbackServer::CallbackServer(std::string state, int port) : state_(std::move(state)) {
  // Only SO_REUSEADDR: with SO_REUSEPORT another process could share the port and see the code.
  server_.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server_.set_read_timeout(5, 0);
  server_.set_keep_alive_max_count(1);
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    Handle(request, response);
  };
  server_.Get(".*", handler);
  server_.Post(".*", handler);
  server_.Put(".*", handler);
  server_.Patch(".*", handler);
  server_.Delete(".*", handler);
  server_.Options(".*", handler);

  errno = 0;
  bool bound = port == 0 ? (port_ = server_.bind_to_any_port(kHost)) > 0
                         : server_.bind_to_port(kHost, port_ = port);
  if (!bound) {
    int error = errno;
    throw Error("listen tcp " + std::string(kHost) + ":" + std::to_string(port) + ": " +
                (error != 0 ? std::strerror(error) : "cannot bind"));
  }
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() is a no-op until the server runs, so Shutdown must not come before that.
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

CallbackServer::~CallbackServer() { Shutdown(); }

void CallbackServer::Shutdown() {
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

CallbackServer::Outcome CallbackServer::Wait(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  if (!handed_over_.wait(lock, stop, [this] { return slot_.has_value(); })) return Outcome{};
  return *slot_;
}

void CallbackServer::Handle(const httplib::Request& request, httplib::Response& response) {
  // From the raw target: the parsed parameters keep "+" where the browser meant a blank.
  size_t mark = request.target.find('?');
  std::map<std::string, std::string> query = ParseQuery(
      mark == std::string::npos ? "" : std::string_view(request.target).substr(mark + 1));
  auto param = [&query](const char* key) -> const std::string* {
    auto it = query.find(key);
    return it == query.end() ? nullptr : &it->second;
  };
  const std::string* state = param("state");
  bool ours = state != nullptr && SameState(*state, state_);
  std::optional<Outcome> outcome;
  if (const std::string* error = param("error"); ours && error != nullptr) {
    const std::string* description = param("error_description");
    outcome = Outcome{.kind = Outcome::Kind::kError,
                      .code = "",
                      .error = *error,
                      .description = description ? *description : ""};
  } else if (const std::string* code = param("code"); ours && code != nullptr) {
    outcome = Outcome{.kind = Outcome::Kind::kCode, .code = *code, .error = "", .description = ""};
  }
  bool failed = outcome && outcome->kind == Outcome::Kind::kError;
  std::string_view page = failed ? FailurePage() : SuccessPage();
  response.status = 200;
  response.set_content(page.data(), page.size(), "text/html; charset=utf-8");
  if (!outcome) return;
  std::lock_guard lock(mutex_);
  if (slot_) return;  // one slot: a later hand-over is dropped
  slot_ = std::move(outcome);
  handed_over_.notify_all();
}

}  // namespace orvo::auth
