/*
 * Checks both ways a tunnel ends: one that throws prints the red failure line, stops ended() and
 * makes ThrowIfEnded throw, while one stopped by destroying the task writes nothing.
 */
#include "internal/command/localshell/tunnel_task.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <sstream>

#include "internal/error.h"

namespace orvo::command::localshell {
namespace {

// Blocks until the token is stopped; the predicate is never true, so only a stop request ends the
// wait.
void WaitUntil(std::stop_token token) {
  std::mutex mutex;
  std::condition_variable_any never;
  std::unique_lock lock(mutex);
  never.wait(lock, token, [] { return false; });
}

TEST(TunnelTask, AFailureIsARedLineAndEndsTheCommand) {
  std::ostringstream out;
  TunnelTask tunnel(out, [](std::stop_token) { throw Error("assume role: access denied"); });
  WaitUntil(tunnel.ended());
  EXPECT_EQ(out.str(), "\x1b[31mTunnel failed: assume role: access denied\x1b[0m\n");
  EXPECT_THROW(tunnel.ThrowIfEnded(), Error);
}

TEST(TunnelTask, TheCommandsEndStopsTheTunnelQuietly) {
  std::ostringstream out;
  bool stopped = false;
  {
    TunnelTask tunnel(out, [&](std::stop_token stop) {
      WaitUntil(stop);
      stopped = true;
    });
    EXPECT_NO_THROW(tunnel.ThrowIfEnded());
  }
  // Destruction requested the stop and joined the thread, so the flag is set by now.
  EXPECT_TRUE(stopped);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace orvo::command::localshell
