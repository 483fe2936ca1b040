// A stream layer that gathers the writes made while one is in flight and writes them on as one,
// so a burst of small websocket messages leaves in a few TLS records and system calls instead of
// one each. Every write goes through it in order (frames appended whole, and the websocket's own
// pings, pongs and close), so nothing interleaves. Single-threaded: everything runs on the
// stream's executor.
#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <boost/system/error_code.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace orvo::tunnel::session {

// Bytes gathered while a write is in flight, at most: beyond it a write completes only once the
// write in flight has, which holds the writer back.
inline constexpr size_t kMaxBatchBytes = 64 << 10;
// Bytes handed to the layer below at once (TLS cuts them into records of 16 KiB).
inline constexpr size_t kBatchWriteSize = 64 << 10;

template <class Next>
class BatchingStream {
 public:
  using next_layer_type = Next;
  using executor_type = typename Next::executor_type;

  template <class... Args>
  explicit BatchingStream(Args&&... args)
      : next_(std::forward<Args>(args)...), state_(std::make_shared<State>()) {}
  ~BatchingStream() { state_->alive = false; }

  executor_type get_executor() noexcept { return next_.get_executor(); }
  Next& next_layer() { return next_; }
  const Next& next_layer() const { return next_; }
  // Kept alive while a write of gathered bytes is in flight (the owner of this stream).
  void set_owner(std::weak_ptr<void> owner) { owner_ = std::move(owner); }

  // Called once when a write below fails; later writes fail at once.
  void set_on_error(std::function<void(boost::system::error_code)> on_error) {
    state_->on_error = std::move(on_error);
  }
  // Appends `size` bytes that `fill(char*)` writes, as one piece, and writes them on soon.
  // Ignored once writing failed.
  template <class Fill>
  void Append(size_t size, Fill&& fill) {
    if (state_->error) return;
    size_t old = state_->gathered.size();
    state_->gathered.resize(old + size);
    fill(state_->gathered.data() + old);
    Flush();
  }
  // Bytes gathered and not yet handed on.
  size_t gathered() const { return state_->gathered.size(); }
  // The connection is gone: drops what is gathered and, uncalled, the writers and callbacks that
  // wait for it (they may hold this stream's owner, which would then never be freed). Later
  // writes fail at once.
  void Discard() {
    if (!state_->error) state_->error = boost::asio::error::operation_aborted;
    state_->gathered.clear();
    state_->waiting.clear();
    state_->drained.clear();
  }

  // Calls `done` once everything gathered is written (or writing failed).
  void AfterWrites(std::function<void()> done) {
    if (!state_->flushing && state_->gathered.empty()) {
      boost::asio::post(get_executor(), std::move(done));
      return;
    }
    state_->drained.push_back(std::move(done));
  }

  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return next_.async_read_some(buffers, std::forward<Token>(token));
  }

  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::system::error_code, size_t)>(
        [this](auto handler, const ConstBuffers& buffers) { Gather(std::move(handler), buffers); },
        token, buffers);
  }

 private:
  struct State {
    std::string gathered;
    std::string writing;
    bool flushing = false;
    bool alive = true;
    boost::system::error_code error;
    std::deque<std::function<void(boost::system::error_code)>> waiting;
    std::deque<std::function<void()>> drained;
    std::function<void(boost::system::error_code)> on_error;
  };

  template <class Handler, class ConstBuffers>
  void Gather(Handler handler, const ConstBuffers& buffers) {
    if (state_->error) {
      boost::asio::post(get_executor(),
                        boost::beast::bind_front_handler(std::move(handler), state_->error, 0));
      return;
    }
    size_t size = boost::asio::buffer_size(buffers);
    size_t old = state_->gathered.size();
    state_->gathered.resize(old + size);
    boost::asio::buffer_copy(boost::asio::buffer(state_->gathered.data() + old, size), buffers);
    bool room = state_->gathered.size() <= kMaxBatchBytes;
    if (room) {
      boost::asio::post(get_executor(), boost::beast::bind_front_handler(
                                            std::move(handler), boost::system::error_code(), size));
    } else {
      // Held until the write in flight completes; the handler is move-only, std::function wants
      // a copy.
      auto held = std::make_shared<Handler>(std::move(handler));
      state_->waiting.push_back([this, held, size](boost::system::error_code ec) {
        boost::asio::post(get_executor(),
                          boost::beast::bind_front_handler(std::move(*held), ec, ec ? 0 : size));
      });
    }
    Flush();
  }

  void Flush() {
    State& state = *state_;
    if (state.flushing || state.gathered.empty() || state.error) return;
    state.flushing = true;
    size_t take = std::min(state.gathered.size(), kBatchWriteSize);
    state.writing.assign(state.gathered, 0, take);
    state.gathered.erase(0, take);
    boost::asio::async_write(
        next_, boost::asio::buffer(state.writing),
        [this, state = state_, owner = owner_.lock()](boost::system::error_code ec, size_t) {
          if (!state->alive) return;
          state->flushing = false;
          if (ec) {
            state->error = ec;
            state->gathered.clear();
            if (state->on_error) std::exchange(state->on_error, nullptr)(ec);
          }
          // Writers held back go on once what is gathered fits again.
          while (!state->waiting.empty() && (ec || state->gathered.size() <= kMaxBatchBytes)) {
            auto resume = std::move(state->waiting.front());
            state->waiting.pop_front();
            resume(ec);
          }
          Flush();
          if (!state->flushing) {
            for (auto drained = std::move(state->drained); !drained.empty(); drained.pop_front()) {
              boost::asio::post(get_executor(), std::move(drained.front()));
            }
          }
        });
  }

  Next next_;
  std::shared_ptr<State> state_;
  std::weak_ptr<void> owner_;
};

// The websocket's end of the connection, after what is gathered went out.
template <class Next>
void teardown(boost::beast::role_type role, BatchingStream<Next>& stream,
              boost::system::error_code& ec) {
  using boost::beast::websocket::teardown;
  teardown(role, stream.next_layer(), ec);
}

template <class Next, class Handler>
void async_teardown(boost::beast::role_type role, BatchingStream<Next>& stream, Handler&& handler) {
  auto held = std::make_shared<std::decay_t<Handler>>(std::forward<Handler>(handler));
  stream.AfterWrites([role, &stream, held] {
    using boost::beast::websocket::async_teardown;
    async_teardown(role, stream.next_layer(), std::move(*held));
  });
}

}  // namespace orvo::tunnel::session
