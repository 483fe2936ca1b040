/*
 * Wraps an accepted socket so that each Read call yields one chunk through on_data, and Write
 * queues strings that go out in order, up to 64 per gathered write. Each callback holds a
 * shared_ptr to the object, so it must be owned by one. Each callback checks closed_ first, so no
 * handler runs for an operation that finishes after Close.
 */
#include "internal/tunnel/session/local_connection.h"

#include <boost/asio/write.hpp>
#include <vector>

namespace orvo::tunnel::session {
namespace {

// Asio hands a write at most this many buffers per system call.
constexpr size_t kMaxPiecesPerWrite = 64;

}  // namespace

LocalConnection::LocalConnection(boost::asio::ip::tcp::socket socket, Handlers handlers)
    : socket_(std::move(socket)), handlers_(std::move(handlers)) {}

void LocalConnection::Read(size_t max) {
  if (reading_ || closed_ || closing_) return;
  reading_ = true;
  read_buffer_.resize(max);
  auto self = shared_from_this();
  socket_.async_read_some(boost::asio::buffer(read_buffer_),
                          [self](boost::system::error_code ec, size_t n) {
                            // Cleared before on_data runs, so a Read called from inside on_data is
                            // not refused as still pending.
                            self->reading_ = false;
                            if (self->closed_) return;
                            if (ec) return self->Ended();
                            self->handlers_.on_data(std::string_view(self->read_buffer_.data(), n));
                          });
}

void LocalConnection::Write(std::string bytes) {
  if (closed_ || closing_ || bytes.empty()) return;
  queued_ += bytes.size();
  queue_.push_back(std::move(bytes));
  WriteNext();
}

void LocalConnection::WriteNext() {
  if (writing_ || closed_) return;
  if (queue_.empty()) {
    // The close that CloseAfterWrites asked for happens here, once the last write has finished and
    // nothing is queued.
    if (closing_) Close();
    return;
  }
  writing_ = true;
  // Everything queued goes in one gathered write (as many pieces as one system call takes): the
  // agent's data arrives a kilobyte a message.
  std::vector<boost::asio::const_buffer> pieces;
  // Strings past the 64th stay queued for the next round.
  for (size_t i = 0; i < queue_.size() && i < kMaxPiecesPerWrite; ++i) {
    pieces.push_back(boost::asio::buffer(queue_[i]));
  }
  auto self = shared_from_this();
  boost::asio::async_write(
      socket_, pieces, [self, count = pieces.size()](boost::system::error_code ec, size_t n) {
        self->writing_ = false;
        if (self->closed_) return;
        if (ec) return self->Ended();
        self->queued_ -= n;
        // Only the `count` pieces of this write are removed; strings that Write queued while it
        // ran stay for the next round.
        self->queue_.erase(self->queue_.begin(), self->queue_.begin() + static_cast<long>(count));
        self->handlers_.on_written(n);
        self->WriteNext();
      });
}

void LocalConnection::CloseAfterWrites() {
  closing_ = true;
  WriteNext();
}

void LocalConnection::Close() {
  if (closed_) return;
  closed_ = true;
  size_t dropped = queued_;
  queue_.clear();
  queued_ = 0;
  boost::system::error_code ignored;
  socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
  // Dropped bytes are reported like written ones, so on_written's total over the connection's life
  // equals every byte Write accepted.
  if (dropped != 0 && handlers_.on_written) handlers_.on_written(dropped);
}

void LocalConnection::Ended() {
  if (closed_) return;
  // Taken before Close, so on_written for any dropped bytes comes first and on_closed then sees
  // the connection already closed.
  auto on_closed = handlers_.on_closed;
  Close();
  on_closed();
}

}  // namespace orvo::tunnel::session
