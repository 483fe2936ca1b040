// The data channel of one session: the websocket with its open frame, the sequenced stream
// messages in both directions with acknowledgement and retransmission, the handshake, and the
// reconnect with a resumed token. Runs on the io_context's one thread.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "internal/tunnel/session/handshake.h"
#include "internal/tunnel/session/message.h"
#include "internal/tunnel/session/reconnect.h"
#include "internal/tunnel/session/session.h"
#include "internal/tunnel/session/websocket.h"

namespace orvo::tunnel::session {

// Most stream messages sent and not yet acknowledged; local sockets are read only while
// there is room, which is all the flow control the protocol has.
inline constexpr size_t kMaxInFlight = 512;
// Agent messages held for in-order delivery at which the websocket is no longer read, so the
// agent's sending backs up instead of its messages being dropped (it resends only slowly). Only
// while the next message in order is there: while it is missing, reading goes on so its resend
// can arrive.
inline constexpr size_t kPauseHeld = 1024;
// Most agent messages held, and most payload bytes they may hold together (a message may be as
// long as the websocket's 1 MiB); a message past either is left unacknowledged, so the agent
// sends it again later. The next one in order is always taken: it lets the held ones go.
inline constexpr size_t kMaxHeld = 10000;
inline constexpr size_t kMaxHeldBytes = size_t{16} << 20;
// Stream payloads are cut to this size, as both ends read.
inline constexpr size_t kMaxPayload = 1024;

class DataChannel {
 public:
  struct Callbacks {
    // The handshake completed: stream data may flow. Called once per session.
    std::function<void(const Handshake&)> on_ready;
    // The next agent payload in order (Output or Flag). False: not taken now; it is offered
    // again after Redeliver.
    std::function<bool(PayloadType, std::string_view)> on_stream;
    // Room for more outgoing messages.
    std::function<void()> on_writable;
    // The session ends: normally (null) when stopped or the service closed the channel, else the
    // failure. Forwarding stops now; no callback but on_closed follows.
    std::function<void(std::exception_ptr)> on_end;
    // The agent was told, the websocket closed and the session terminated at the service.
    std::function<void()> on_closed;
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
  // Ends the session, normally (null) or with `failure`: on_end, then the terminate flag to the
  // agent while the websocket is open (waiting a little for its acknowledgement), the websocket
  // closed, the session terminated at the service, on_closed. Later calls do nothing.
  void End(std::exception_ptr failure);

 private:
  struct Outgoing {
    std::shared_ptr<const std::string> bytes;  // null once acknowledged
    std::chrono::steady_clock::time_point sent;
    int resends = 0;
  };
  using Clock = std::chrono::steady_clock;

  void Dial(std::string token, int attempt);
  void Resume(const std::string& cause);
  void OnMessage(std::string_view bytes);
  void OnStreamData(const MessageView& message);
  void OnAcknowledge(std::string_view payload);
  void Deliver();
  bool DeliverOne(PayloadType type, std::string_view payload);
  void Acknowledge(const MessageView& message);
  void SendStream(PayloadType type, std::string_view payload);
  void ScheduleResend();
  void CheckResend();
  void OnLost(const std::string& cause);
  void UpdateReading();
  void Close();

  boost::asio::io_context& io_;
  boost::asio::ssl::context& tls_;
  const RunOptions& options_;
  Callbacks callbacks_;
  StreamUrl url_;
  std::shared_ptr<Websocket> ws_;
  boost::asio::steady_timer resend_timer_;
  boost::asio::steady_timer retry_timer_;
  boost::asio::steady_timer end_timer_;
  ReconnectPolicy reconnect_;

  int64_t next_sequence_ = 0;
  // Sent from sequence outgoing_first_ on; acknowledged ones stay until those before them are, so
  // the front is the oldest in flight.
  std::deque<Outgoing> outgoing_;
  int64_t outgoing_first_ = 0;
  size_t in_flight_ = 0;
  int64_t expected_ = 0;
  std::map<int64_t, Message> held_;
  size_t held_bytes_ = 0;  // of the payloads in held_
  bool delivering_ = false;
  bool reading_paused_ = false;

  Handshake handshake_;  // session_type set once the request was answered
  bool handshake_done_ = false;
  bool paused_ = false;         // the service paused publication
  bool ending_ = false;         // End was called: no more forwarding, no more dials
  bool awaiting_flag_ = false;  // ending, until the agent acknowledged everything
  bool closed_ = false;         // the websocket closed or closing: timers off
  std::chrono::milliseconds srtt_{100};
  std::chrono::milliseconds rttvar_{0};
  std::chrono::milliseconds rto_;
};

}  // namespace orvo::tunnel::session
