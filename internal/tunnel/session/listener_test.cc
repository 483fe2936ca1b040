#include "internal/tunnel/session/listener.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "internal/utils/port.h"

namespace orvo::tunnel::session {
namespace {

using Clock = std::chrono::steady_clock;

// In a child with a low descriptor limit, all of it used: a waiting connection makes every accept
// fail. Each failure must pause before the next try, and the connection is served once
// descriptors are free again. Exits 0, or prints what went wrong and exits 1.
void AcceptAtTheDescriptorLimit() {
  auto fail = [](const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
  };
  std::string port = utils::GetFreePort();
  boost::asio::io_context io;
  Listener listener(io, port, {"127.0.0.1"});
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int served = 0;
  listener.Start([&](boost::asio::ip::tcp::socket) {
    ++served;
    io.stop();
  });
  // One connection served while descriptors are free: the sanitizers test memory through a pipe,
  // which a full descriptor table denies, and keep what they checked here for the same calls.
  int warm = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(warm, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fail("connect");
  io.run_for(std::chrono::seconds(20));
  if (served != 1) fail("the first connection was not served");
  io.restart();

  int client = socket(AF_INET, SOCK_STREAM, 0);
  rlimit limit{64, 64};
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) fail("setrlimit");
  std::vector<int> fillers;
  for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);
  if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fail("connect");

  constexpr int kFailures = 3;
  int failures = 0;
  Clock::time_point first_failure;
  listener.on_out_of_descriptors = [&] {
    if (++failures == 1) first_failure = Clock::now();
    if (failures == kFailures) {
      for (int fd : fillers) close(fd);
    }
  };
  io.run_for(std::chrono::seconds(20));
  if (served != 2) fail("the connection was not served once descriptors were free");
  if (failures != kFailures) fail("accepted again without waiting for free descriptors");
  // Three pauses passed between the first failure and the accept that worked.
  if (Clock::now() - first_failure < kFailures * kAcceptRetryDelay) fail("no pause between tries");
  std::exit(0);
}

TEST(ListenerTest, AcceptAtTheDescriptorLimitPausesAndServesOnceDescriptorsAreFree) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(AcceptAtTheDescriptorLimit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvo::tunnel::session
