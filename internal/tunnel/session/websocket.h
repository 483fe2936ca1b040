// One TLS websocket to the data channel's stream address: dialled, then read message by message
// and written in order. Everything runs on the io_context's one thread.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "internal/tunnel/session/batching_stream.h"
#include "internal/tunnel/session/message_ids.h"

namespace orvo::tunnel::session {

struct StreamUrl {
  std::string host;
  std::string port;
  std::string target;  // path and query
};

// Splits a "wss://host[:port]/path?query" address. Throws orvo::Error for any other form.
StreamUrl ParseStreamUrl(const std::string& url);

class Websocket : public std::enable_shared_from_this<Websocket> {
 public:
  struct Handlers {
    // A whole message, text or binary; valid during the call only.
    std::function<void(std::string_view)> on_message;
    // The websocket failed or was closed by the peer; called once, never after Abandon.
    std::function<void(const std::string& cause)> on_failure;
  };

  Websocket(boost::asio::io_context& io, boost::asio::ssl::context& tls, Handlers handlers);

  // Connects, checks the server's certificate for the host, upgrades and sends `open_frame` as a
  // text message ahead of anything queued; `done` gets an empty text on success, else the cause.
  void Dial(const StreamUrl& url, std::string open_frame,
            std::function<void(const std::string& error)> done);
  // Queues a message; messages go out in the order queued, each its own websocket message.
  void Send(std::shared_ptr<const std::string> bytes, bool text = false);
  // Reads message after message until the websocket fails or closes, or reading is paused;
  // called again, it resumes.
  void Read();
  // Stops reading after the message being handled, so the peer's sending backs up.
  void PauseReading() { paused_ = true; }
  // Upgraded, and neither failed nor closing.
  bool open() const { return open_ && !done_; }
  // Sends a close frame once the queue is written; `done` is called when the peer answered,
  // failed, or `io` gave up. Handlers are no longer called.
  void Close(std::function<void()> done);
  // Drops the connection at once; no handler is called after this.
  void Abandon();

 private:
  struct Pending {
    std::shared_ptr<const std::string> bytes;
    bool text;
  };
  // Frames `payload` (masked, as a client must) straight into the gathered writes.
  void AppendFrame(std::string_view payload, bool text);
  void CloseAfterWrites();
  void Fail(const std::string& cause);

  // Beneath the websocket, its writes are gathered: a burst of messages leaves as one record.
  boost::beast::websocket::stream<
      BatchingStream<boost::beast::ssl_stream<boost::beast::tcp_stream>>>
      ws_;
  Handlers handlers_;
  boost::beast::flat_buffer read_buffer_;
  std::deque<Pending> queue_;  // until the upgrade
  RandomPool masks_;
  bool closing_ = false;
  bool reading_ = false;
  bool paused_ = false;
  bool open_ = false;
  bool done_ = false;  // failed, closing or abandoned: no more handler calls
  std::function<void()> close_done_;
};

}  // namespace orvo::tunnel::session
