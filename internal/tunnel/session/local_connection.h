// One accepted local TCP connection: reads on request, writes queued in order.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace orvo::tunnel::session {

class LocalConnection : public std::enable_shared_from_this<LocalConnection> {
 public:
  struct Handlers {
    // Bytes read; valid during the call only.
    std::function<void(std::string_view)> on_data;
    // The local side ended or failed; called once, never after Close.
    std::function<void()> on_closed;
    // Queued bytes were written.
    std::function<void(size_t)> on_written;
  };

  LocalConnection(boost::asio::ip::tcp::socket socket, Handlers handlers);

  // Reads once, at most `max` bytes; the owner asks again when it has room for more.
  void Read(size_t max);
  void Write(std::string bytes);
  // Closes once everything queued is written.
  void CloseAfterWrites();
  // Closes now, dropping what is queued (reported through on_written); on_data and on_closed
  // are not called after this.
  void Close();
  size_t queued() const { return queued_; }

 private:
  void WriteNext();
  void Ended();

  boost::asio::ip::tcp::socket socket_;
  Handlers handlers_;
  std::string read_buffer_;
  std::deque<std::string> queue_;
  size_t queued_ = 0;
  bool reading_ = false;
  bool writing_ = false;
  bool closing_ = false;
  bool closed_ = false;
};

}  // namespace orvo::tunnel::session
