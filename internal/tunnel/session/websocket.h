// One TLS websocket to the data channel's stream address: dialled, then read message by message
// and written in order. Everything runs on the io_context's one thread.
//
// The websocket speaks TLS itself, over a plain socket: each read takes what the socket holds and
// handles every frame in it at once, and the frames queued while a write is in flight leave
// together, encrypted into a few records, in one send.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/tls/engine.h"
#include "internal/tunnel/session/message_ids.h"
#include "internal/tunnel/session/websocket_frame.h"

namespace orvo::tunnel::session {

struct StreamUrl {
  std::string host;
  std::string port;
  std::string target;  // path and query
};

// Splits a "wss://host[:port]/path?query" address. Throws orvo::Error for any other form.
StreamUrl ParseStreamUrl(const std::string& url);

struct WebsocketTimeouts {
  // Connecting, the TLS handshake and the upgrade together; also the wait for the peer's close.
  std::chrono::milliseconds dial = std::chrono::seconds(30);
  // Nothing heard for this long: the websocket pings, and a peer silent for as long again is gone.
  std::chrono::milliseconds idle = std::chrono::minutes(5);
};

class Websocket : public std::enable_shared_from_this<Websocket> {
 public:
  struct Handlers {
    // A whole message, text or binary; valid during the call only.
    std::function<void(std::string_view)> on_message;
    // The websocket failed or was closed by the peer; called once, never after Abandon. After a
    // frame it refuses, or the peer's close, the websocket sends its close frame first (behind a
    // write in flight) and reports the failure once the peer hung up, or after at most 2 s (or
    // the close wait, when shorter).
    std::function<void(const std::string& cause)> on_failure;
  };

  Websocket(boost::asio::io_context& io, boost::asio::ssl::context& tls, Handlers handlers,
            WebsocketTimeouts timeouts = {});

  // Connects, checks the server's certificate for the host, upgrades and sends `open_frame` as a
  // text message; `done` gets an empty text on success, else the cause.
  void Dial(const StreamUrl& url, std::string open_frame,
            std::function<void(const std::string& error)> done);
  // Queues a binary message; messages go out in the order queued, each its own websocket message.
  // Dropped until the upgrade (what must arrive is sent again once open), and once the websocket
  // failed or is closing.
  void Send(std::shared_ptr<const std::string> bytes);
  // Reads message after message until the websocket fails or closes, or reading is paused;
  // called again, it resumes.
  void Read();
  // Stops reading after the message being handled, so the peer's sending backs up.
  void PauseReading() { paused_ = true; }
  // Upgraded, and neither failed nor closing.
  bool open() const { return open_ && !done_; }
  // Sends a close frame after the messages sent so far; later ones are dropped. `done` is called
  // when the peer answered, failed, or gave no answer in time; it must be callable. Handlers are
  // no longer called. While the close after a refused frame or the peer's close is under way,
  // no second close frame is sent and `done` is called when that one ends.
  void Close(std::function<void()> done);
  // Drops the connection at once; no handler is called after this.
  void Abandon();

 private:
  // Dialling, step by step; `fail` reports a step's failure as the dial's.
  using DialFailure = std::function<void(const std::string& step, const std::string& cause)>;
  void Handshake(std::function<void()> next, DialFailure fail);
  void Upgrade(const std::string& host, const StreamUrl& url, std::function<void()> next,
               DialFailure fail);
  void AwaitUpgrade(const std::string& key, std::function<void()> next, DialFailure fail);
  // Reads the socket once and hands the ciphertext to TLS.
  void ReadSocket(std::function<void(const boost::system::error_code&)> next);

  // Decrypts what TLS holds, one piece: its size, 0 when nothing is left, -1 on failure.
  long DecryptSome();
  std::string_view Unparsed() const;
  void DropParsed();

  // Handles what is decrypted already, then reads the socket for more, until paused or done.
  void Pump();
  // Handles the frames decrypted so far; false when reading must stop for now.
  bool HandleFrames();
  void HandleFrame(const Frame& frame);
  void Deliver(std::string_view message);
  void WatchIdle();

  void AppendFrame(Opcode opcode, std::string_view payload);
  // Encrypts what is gathered and writes it now, unless earlier bytes still wait for room.
  void Flush();
  void WriteFailed(const std::string& cause);
  // Answers the peer's close, then fails the websocket (see FailAfterClose).
  void PeerClosed(std::string_view payload);
  // Fails the websocket for a frame or message it does not take, with the close frame that says
  // why (see FailAfterClose).
  void Refuse(const Refused& refused);
  // Sends a close frame of `payload` after what is queued, then reads nothing more and waits a
  // little (see on_failure) for the peer to hang up before `cause` is reported.
  void FailAfterClose(const std::string& cause, std::string_view payload);
  // Queues our close frame; FinishClose ends the close once the peer answers or `wait` passed.
  void SendClose(std::string_view payload, std::chrono::milliseconds wait);
  void FinishClose();
  // Our close frame is out and its end awaited: the answer to a Close, or the peer's hang-up
  // after a failure.
  bool closing() const { return close_done_ != nullptr || failure_.has_value(); }
  // Reports `cause` once: to the dial while dialling, to on_failure once open. Ends a close under
  // way instead.
  void Fail(const std::string& cause);

  WebsocketTimeouts timeouts_;
  boost::asio::ip::tcp::resolver resolver_;
  boost::asio::ip::tcp::socket socket_;
  boost::asio::steady_timer deadline_;  // the dial, then the close
  boost::asio::steady_timer idle_;
  boost::asio::ssl::context& tls_context_;
  std::unique_ptr<tls::Engine> tls_;
  Handlers handlers_;
  RandomPool random_;

  std::string received_;     // ciphertext, one socket read
  std::vector<char> plain_;  // decrypted: handled up to `parsed_`, filled up to `plain_size_`
  size_t parsed_ = 0;
  size_t plain_size_ = 0;
  std::string fragments_;  // a message sent in several frames, so far
  bool fragmented_ = false;
  std::string gathered_;  // frames for the next write
  std::string writing_;   // ciphertext the kernel has not taken yet

  bool tls_ready_ = false;
  bool flush_posted_ = false;
  bool writing_in_flight_ = false;  // the kernel took part of `writing_`; the rest waits for room
  bool write_failed_ = false;
  bool blocked_on_writes_ = false;
  bool reading_ = false;   // a socket read is in flight
  bool handling_ = false;  // inside HandleFrames
  bool paused_ = false;
  bool open_ = false;
  bool timed_out_ = false;
  bool heard_ = false;  // since the idle check last looked
  bool pinged_ = false;
  bool done_ = false;      // failed, closing or abandoned: no more handler calls
  bool unframed_ = false;  // a frame was refused or the peer closed: nothing after it is parsed
  std::function<void(const std::string& error)> dial_done_;
  std::function<void()> close_done_;    // set while our close frame waits for the peer's
  std::optional<std::string> failure_;  // to report once the close that follows the failure ends
};

}  // namespace orvo::tunnel::session
