#include "internal/tunnel/session/batching_stream.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/local/connect_pair.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/read.hpp>
#include <string>

namespace orvo::tunnel::session {
namespace {

namespace asio = boost::asio;
using Socket = asio::local::stream_protocol::socket;

// A socket that counts the writes made to it.
class CountingSocket {
 public:
  using executor_type = Socket::executor_type;
  explicit CountingSocket(asio::io_context& io) : socket_(io) {}
  executor_type get_executor() { return socket_.get_executor(); }
  Socket& socket() { return socket_; }
  int writes() const { return writes_; }
  template <class Buffers, class Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    return socket_.async_read_some(buffers, std::forward<Token>(token));
  }
  template <class Buffers, class Token>
  auto async_write_some(const Buffers& buffers, Token&& token) {
    ++writes_;
    return socket_.async_write_some(buffers, std::forward<Token>(token));
  }

 private:
  Socket socket_;
  int writes_ = 0;
};

struct Pair {
  asio::io_context io;
  BatchingStream<CountingSocket> stream{io};
  Socket peer{io};
  Pair() { asio::local::connect_pair(stream.next_layer().socket(), peer); }
  // Reads `size` bytes at the peer while `io` runs the writes.
  std::string Received(size_t size) {
    std::string got(size, '\0');
    asio::async_read(peer, asio::buffer(got), [](boost::system::error_code, size_t) {});
    io.run();
    return got;
  }
};

std::string Piece(int i, size_t size) { return std::string(size, static_cast<char>('a' + i % 26)); }

// Frames appended in a burst, with a write of the websocket's own (a pong, say) among them: all
// arrive in order, in far fewer writes below.
TEST(BatchingStreamTest, AppendedFramesLeaveInFewWritesAndInOrder) {
  Pair pair;
  constexpr int kPieces = 1000;
  constexpr size_t kSize = 1144;
  std::string expected, pong = "pong";
  for (int i = 0; i < kPieces; ++i) {
    std::string piece = Piece(i, kSize);
    pair.stream.Append(piece.size(), [&](char* out) { piece.copy(out, piece.size()); });
    expected += piece;
    if (i == kPieces / 2) {
      pair.stream.async_write_some(asio::buffer(pong), [](boost::system::error_code, size_t) {});
      expected += pong;
    }
  }
  EXPECT_TRUE(pair.Received(expected.size()) == expected);
  EXPECT_LT(pair.stream.next_layer().writes(), kPieces / 10);
}

// Many writes at once, past the bound of what is gathered: those beyond it complete only after
// the write in flight, and nothing is lost or reordered.
TEST(BatchingStreamTest, WritesPastTheBoundWaitForTheWriteInFlight) {
  Pair pair;
  constexpr int kPieces = 200;
  constexpr size_t kSize = 1000;
  std::vector<std::string> pieces;
  std::string expected;
  for (int i = 0; i < kPieces; ++i) {
    pieces.push_back(Piece(i, kSize));
    expected += pieces.back();
  }
  int completed = 0;
  for (const std::string& piece : pieces) {
    pair.stream.async_write_some(asio::buffer(piece), [&](boost::system::error_code ec, size_t) {
      EXPECT_FALSE(ec);
      ++completed;
    });
  }
  EXPECT_EQ(completed, 0);  // never from inside the call
  EXPECT_TRUE(pair.Received(expected.size()) == expected);
  EXPECT_EQ(completed, kPieces);
}

TEST(BatchingStreamTest, AfterWritesWaitsForWhatIsGathered) {
  Pair pair;
  std::string piece(100000, 'x');
  bool drained = false;
  pair.stream.async_write_some(asio::buffer(piece), [](boost::system::error_code, size_t) {});
  pair.stream.AfterWrites([&] { drained = true; });
  std::string got(piece.size(), '\0');
  size_t read = 0;
  // The peer reads in steps; the callback comes only once all was handed on.
  std::function<void()> step = [&] {
    pair.peer.async_read_some(asio::buffer(got.data() + read, got.size() - read),
                              [&](boost::system::error_code ec, size_t n) {
                                if (ec) return;
                                read += n;
                                if (read < got.size()) {
                                  EXPECT_FALSE(drained && read + (64 << 10) < got.size());
                                  step();
                                }
                              });
  };
  step();
  pair.io.run();
  EXPECT_TRUE(drained);
  EXPECT_EQ(read, piece.size());
}

TEST(BatchingStreamTest, AFailedWriteFailsTheWritesAfterIt) {
  Pair pair;
  pair.peer.close();
  std::string piece(1000, 'x');
  boost::system::error_code last;
  int failed = 0;
  std::function<void(int)> write = [&](int left) {
    pair.stream.async_write_some(asio::buffer(piece),
                                 [&, left](boost::system::error_code ec, size_t) {
                                   if (ec) {
                                     last = ec;
                                     ++failed;
                                   }
                                   if (left > 0) write(left - 1);
                                 });
  };
  write(5);
  pair.io.run();
  EXPECT_TRUE(last);
  EXPECT_GE(failed, 1);
}

}  // namespace
}  // namespace orvo::tunnel::session
