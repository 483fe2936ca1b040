// The data channel of one session: the websocket with its open frame, the sequenced stream
// messages in both directions with acknowledgement and retransmission, the handshake, and the
// reconnect with a resumed token. Runs on the io_context's one thread.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "internal/tunnel/session/handshake.h"
#include "internal/tunnel/session/message.h"
#include "internal/tunnel/session/session.h"
#include "internal/tunnel/session/websocket.h"

namespace orvo::tunnel::session {

// Most stream messages sent and not yet acknowledged; local sockets are read only while
// there is room, which is all the flow control the protocol has.
inline constexpr size_t kMaxInFlight = 512;
// Agent messages held for in-order delivery at which the websocket is no longer read, so the
// agent's sending backs up instead of its messages being dropped (it resends only slowly).
inline constexpr size_t kPauseHeld = 1024;
// Most agent messages held; further ones are left unacknowledged.
inline constexpr size_t kMaxHeld = 10000;
// Stream payloads are cut to this size, as both ends read.
inline constexpr size_t kMaxPayload = 1024;

class DataChannel {
 public:
  struct Callbacks {
    // The handshake completed: stream data may flow.
    std::function<void(const Handshake&)> on_ready;
    // The next agent payload in order (Output or Flag). False: not taken now; it is offered
    // again after Redeliver.
    std::function<bool(PayloadType, std::string_view)> on_stream;
    // Room for more outgoing messages.
    std::function<void()> on_writable;
    // The session ended: normally (null) when the service closed the channel, else the failure.
    std::function<void(std::exception_ptr)> on_end;
  };

  DataChannel(boost::asio::io_context& io, boost::asio::ssl::context& tls,
              const RunOptions& options, Callbacks callbacks);

  // Dials the stream address and sends the open frame.
  void Open();
  // Cuts `bytes` into Output payloads and sends each as the next stream message.
  void SendOutput(std::string_view bytes);
  void SendFlag(FlagValue flag);
  // How many more stream messages may be sent now.
  size_t free_window() const;
  // Offers held agent payloads again, after on_stream refused one.
  void Redeliver();
  // Tells the agent the session ends, waits a little for its acknowledgement, closes the
  // websocket and then calls `done`. No callback is called after this.
  void Terminate(std::function<void()> done);

 private:
  struct Outgoing {
    std::shared_ptr<const std::string> bytes;
    std::chrono::steady_clock::time_point sent;
    int resends = 0;
  };
  using Clock = std::chrono::steady_clock;

  void Dial(std::string token, int attempt);
  void OnMessage(std::string_view bytes);
  void OnStreamData(Message message);
  void OnAcknowledge(const Message& message);
  void Deliver();
  bool DeliverOne(const Message& message);
  void Acknowledge(const Message& message);
  void SendStream(PayloadType type, std::string payload);
  void ScheduleResend();
  void CheckResend();
  void OnLost(const std::string& cause);
  void End(std::exception_ptr failure);

  boost::asio::io_context& io_;
  boost::asio::ssl::context& tls_;
  const RunOptions& options_;
  Callbacks callbacks_;
  StreamUrl url_;
  std::shared_ptr<Websocket> ws_;
  boost::asio::steady_timer resend_timer_;
  boost::asio::steady_timer retry_timer_;

  int64_t next_sequence_ = 0;
  std::map<int64_t, Outgoing> outgoing_;
  int64_t expected_ = 0;
  std::map<int64_t, Message> held_;
  bool delivering_ = false;
  bool reading_paused_ = false;

  Handshake handshake_;
  bool handshake_done_ = false;
  bool terminating_ = false;
  bool paused_ = false;  // the service paused publication
  bool ended_ = false;
  std::function<void()> on_acknowledged_all_;  // while terminating
  std::chrono::milliseconds srtt_{100};
  std::chrono::milliseconds rttvar_{0};
  std::chrono::milliseconds rto_;
};

}  // namespace orvo::tunnel::session
