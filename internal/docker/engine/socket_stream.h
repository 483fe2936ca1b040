// A Socket as a synchronous stream for Beast's HTTP reads and writes.
#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>

#include "internal/docker/engine/socket.h"

namespace orvo::docker::engine {

class SocketStream {
 public:
  explicit SocketStream(Socket& socket) : socket_(socket) {}

  // Fills the first non-empty buffer as far as one read goes; the end of the stream is eof.
  template <class MutableBuffers>
  size_t read_some(const MutableBuffers& buffers, boost::system::error_code& ec) {
    ec = {};
    for (auto it = boost::asio::buffer_sequence_begin(buffers);
         it != boost::asio::buffer_sequence_end(buffers); ++it) {
      boost::asio::mutable_buffer buffer = *it;
      if (buffer.size() == 0) continue;
      size_t n = socket_.ReadSome(static_cast<char*>(buffer.data()), buffer.size());
      if (n == 0) ec = boost::asio::error::eof;
      return n;
    }
    return 0;
  }
  template <class MutableBuffers>
  size_t read_some(const MutableBuffers& buffers) {
    boost::system::error_code ec;
    size_t n = read_some(buffers, ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }

  // Writes every buffer whole.
  template <class ConstBuffers>
  size_t write_some(const ConstBuffers& buffers, boost::system::error_code& ec) {
    ec = {};
    size_t total = 0;
    for (auto it = boost::asio::buffer_sequence_begin(buffers);
         it != boost::asio::buffer_sequence_end(buffers); ++it) {
      boost::asio::const_buffer buffer = *it;
      socket_.WriteAll(static_cast<const char*>(buffer.data()), buffer.size());
      total += buffer.size();
    }
    return total;
  }
  template <class ConstBuffers>
  size_t write_some(const ConstBuffers& buffers) {
    boost::system::error_code ec;
    return write_some(buffers, ec);
  }

 private:
  Socket& socket_;
};

}  // namespace orvo::docker::engine
