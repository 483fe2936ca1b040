/*
 * Polls a MySQL-protocol server and a Redis server until each accepts a connection and answers.
 * Every try opens a fresh connection with client-side timeouts, so one unanswering tunnel costs at
 * most that long before the next check of `stop`. utils::RetryUntil repeats a try with a
 * one-second pause until it succeeds or `stop` is requested.
 */
#include "internal/docker/readiness.h"

#include <hiredis/hiredis.h>
#include <mysql.h>

#include <charconv>
#include <chrono>

#include "internal/error.h"
#include "internal/utils/pause.h"

namespace orvo::docker {
namespace {

constexpr std::chrono::seconds kPause{1};
// A tunnel that accepts but never answers must not hold a try for ever: the stop token is only
// looked at between tries.
constexpr unsigned kDatabaseTimeoutSeconds = 10;

// Rejects an empty string, anything that is not all digits (for example "80x" fails the end
// check), and values above 65535.
unsigned ParsePort(const std::string& port) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value > 65535) {
    throw Error("invalid port \"" + port + "\"");
  }
  return value;
}

// Success needs both the connect and a ping; the handle is closed whichever way the try went.
bool DatabaseAnswers(const DatabaseParams& p, unsigned port) {
  MYSQL* handle = mysql_init(nullptr);
  if (handle == nullptr) return false;
  unsigned timeout = kDatabaseTimeoutSeconds;
  mysql_options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  mysql_options(handle, MYSQL_OPT_READ_TIMEOUT, &timeout);
  mysql_options(handle, MYSQL_OPT_WRITE_TIMEOUT, &timeout);
  // An empty database name is passed as null, so the session opens without selecting a schema.
  const char* database = p.database.empty() ? nullptr : p.database.c_str();
  bool ok = mysql_real_connect(handle, p.host.c_str(), p.username.c_str(), p.password.c_str(),
                               database, port, nullptr, 0) != nullptr &&
            mysql_ping(handle) == 0;
  mysql_close(handle);
  return ok;
}

bool RedisAnswers(const std::string& host, int port) {
  const timeval timeout{.tv_sec = 1, .tv_usec = 0};
  redisContext* client = redisConnectWithTimeout(host.c_str(), port, timeout);
  bool ok = false;
  if (client != nullptr && client->err == 0 && redisSetTimeout(client, timeout) == REDIS_OK) {
    auto* reply = static_cast<redisReply*>(redisCommand(client, "PING"));
    // Any reply counts, an error reply included: only the absence of a reply means no answer.
    ok = reply != nullptr;
    if (reply != nullptr) freeReplyObject(reply);
  }
  if (client != nullptr) redisFree(client);
  return ok;
}

}  // namespace

void WaitForDatabase(std::stop_token stop, const DatabaseParams& p) {
  unsigned port = Step("open database", [&] { return ParsePort(p.port); });
  utils::RetryUntil(stop, kPause, [&] { return DatabaseAnswers(p, port); });
}

void WaitForRedis(std::stop_token stop, const std::string& host, const std::string& port) {
  int number = 0;
  std::from_chars(port.data(), port.data() + port.size(), number);
  utils::RetryUntil(stop, kPause, [&] { return RedisAnswers(host, number); });
}

}  // namespace orvo::docker
