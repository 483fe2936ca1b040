// Test support for the session client's tests: one session run on a thread of its own against
// the fake agent, with its lines and its calls to terminate the session recorded.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <ostream>
#include <stop_token>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "internal/tunnel/session/message.h"
#include "internal/tunnel/session/session.h"
#include "internal/utils/port.h"
#include "internal/utils/uuid.h"
#include "testing/fakeagent/fakeagent.h"

namespace orvo::testing_support {

// The session's lines, written on its own thread.
class LockedBuffer : public std::streambuf {
 public:
  std::string text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 protected:
  int_type overflow(int_type c) override {
    std::lock_guard lock(mutex_);
    if (c != traits_type::eof()) text_.push_back(static_cast<char>(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::lock_guard lock(mutex_);
    text_.append(s, static_cast<size_t>(n));
    return n;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

// One session run on a thread of its own against `agent`.
class RunningSession {
 public:
  explicit RunningSession(fakeagent::FakeAgent& agent,
                          std::function<std::string()> resume = nullptr,
                          tunnel::session::Tuning tuning = {})
      : port_(utils::GetFreePort()), out_(&buffer_) {
    options_ = tunnel::session::RunOptions{
        .description = {.session_id = "orvo-session",
                        .stream_url = agent.StreamUrl(),
                        .token_value = "session-token-value",
                        .client_id = utils::NewUuid(),
                        .target = "i-0bastion"},
        .local_port = port_,
        .out = &out_,
        .resume = std::move(resume),
        .terminate = [this] { ++terminated_; },
        .ca_pem = agent.ca_pem(),
        .tuning = tuning,
    };
    result_ = std::async(std::launch::async,
                         [this] { tunnel::session::Run(source_.get_token(), options_); });
  }
  ~RunningSession() {
    source_.request_stop();
    if (result_.valid()) result_.wait();
  }

  int port() const { return std::stoi(port_); }
  int terminated() const { return terminated_; }
  const tunnel::session::RunOptions& options() const { return options_; }
  std::string out() { return buffer_.text(); }
  // Stops the session and gives its failure, empty when it ended normally.
  std::string Stop() {
    source_.request_stop();
    return Wait();
  }
  // Waits for the session to end on its own.
  std::string Wait() {
    if (result_.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
      return "session did not end";
    try {
      result_.get();
    } catch (const std::exception& e) {
      return std::string("failed: ") + e.what();
    }
    return "";
  }

 private:
  std::string port_;
  LockedBuffer buffer_;
  std::ostream out_;
  tunnel::session::RunOptions options_;
  std::stop_source source_;
  std::future<void> result_;
  std::atomic<int> terminated_ = 0;
};

// Waits up to 5 s for `done`.
inline void WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 500 && !done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The flags the agent received, in order.
inline std::vector<uint32_t> Flags(fakeagent::FakeAgent& agent) {
  std::vector<uint32_t> flags;
  for (const auto& event : agent.Events("flag")) flags.push_back(event["value"]);
  return flags;
}

// The flags, once the last is TerminateSession (or after 5 s). The agent logs a message after
// acknowledging it, so a session can end before the agent wrote its last flag down.
inline std::vector<uint32_t> FlagsThroughTerminate(fakeagent::FakeAgent& agent) {
  constexpr auto kTerminateSession =
      static_cast<uint32_t>(tunnel::session::FlagValue::kTerminateSession);
  WaitFor([&] {
    std::vector<uint32_t> flags = Flags(agent);
    return !flags.empty() && flags.back() == kTerminateSession;
  });
  return Flags(agent);
}

}  // namespace orvo::testing_support
