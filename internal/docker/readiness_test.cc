/*
 * Checks the waits against real MariaDB and Redis servers run by test helpers: a wait that begins
 * before the server listens, a wait ended by a stop request, and a port that is no number reported
 * without the password.
 */
#include "internal/docker/readiness.h"

#include <gtest/gtest.h>

#include <future>

#include "internal/error.h"
#include "testing/mariadb/mariadb_server.h"
#include "testing/redis/redis_server.h"

namespace orvo::docker {
namespace {

using testing_support::MariaDBServer;

DatabaseParams Params(const MariaDBServer& server) {
  return {.username = MariaDBServer::kUser,
          .password = MariaDBServer::kPassword,
          .database = MariaDBServer::kDatabase,
          .host = "127.0.0.1",
          .port = server.port()};
}

TEST(WaitForDatabase, WaitsUntilTheServerComesUp) {
  MariaDBServer server;
  auto waited = std::async(std::launch::async, [&] { WaitForDatabase({}, Params(server)); });
  // Still waiting: nothing listens yet.
  EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(1500)), std::future_status::timeout);
  server.Start();
  waited.get();
}

TEST(WaitForDatabase, EndsWhenStopped) {
  MariaDBServer server;  // never started
  std::stop_source stop;
  auto waited =
      std::async(std::launch::async, [&] { WaitForDatabase(stop.get_token(), Params(server)); });
  // The stop may land before or during the first try; get() rethrows anything the wait threw.
  stop.request_stop();
  waited.get();
}

TEST(WaitForDatabase, RefusesAPortThatIsNoNumberWithoutThePassword) {
  try {
    // Port "x" fails before any connection is tried, and the message carries only the step and the
    // port.
    WaitForDatabase({}, {.username = "u", .password = "secret", .host = "127.0.0.1", .port = "x"});
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "open database: invalid port \"x\"");
  }
}

TEST(WaitForRedis, ReturnsOnceTheServerAnswers) {
  testing_support::RedisServer server;
  WaitForRedis({}, "127.0.0.1", server.port());
}

TEST(WaitForRedis, EndsWhenStopped) {
  std::stop_source stop;
  auto waited =
      std::async(std::launch::async, [&] { WaitForRedis(stop.get_token(), "127.0.0.1", "1"); });
  stop.request_stop();
  waited.get();
}

}  // namespace
}  // namespace orvo::docker
