#include "internal/tunnel/session/websocket.h"

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <cstring>
#include <utility>

#include "internal/error.h"
#include "internal/tunnel/session/websocket_close.h"
#include "internal/tunnel/session/websocket_upgrade.h"

namespace orvo::tunnel::session {
namespace {

namespace asio = boost::asio;
using boost::system::error_code;
using tcp = asio::ip::tcp;

// The largest message taken from the peer; senders cut stream data into small payloads.
constexpr size_t kMaxMessage = 1 << 20;
// Ciphertext taken from the socket at once, and plain text decrypted at once.
constexpr size_t kSocketReadSize = 64 << 10;
constexpr size_t kDecryptSize = 16 << 10;
// Frames gathered while earlier bytes wait for room in the socket, at most: beyond it reading
// waits too, so a peer that sends but does not read cannot make its acknowledgements pile up.
constexpr size_t kMaxBatchBytes = 64 << 10;

}  // namespace

StreamUrl ParseStreamUrl(const std::string& url) {
  constexpr std::string_view kScheme = "wss://";
  if (!url.starts_with(kScheme)) throw Error("stream url: not a wss:// address");
  std::string rest = url.substr(kScheme.size());
  size_t slash = rest.find_first_of("/?");
  std::string authority = rest.substr(0, slash);
  StreamUrl parsed;
  parsed.target = slash == std::string::npos ? "/" : rest.substr(slash);
  if (parsed.target.front() == '?') parsed.target.insert(0, "/");
  size_t colon = authority.rfind(':');
  if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
    parsed.host = authority.substr(0, colon);
    parsed.port = authority.substr(colon + 1);
  } else {
    parsed.host = authority;
    parsed.port = "443";
  }
  if (parsed.host.size() > 2 && parsed.host.front() == '[') {
    parsed.host = parsed.host.substr(1, parsed.host.size() - 2);
  }
  if (parsed.host.empty() || parsed.port.empty()) throw Error("stream url: no host");
  return parsed;
}

Websocket::Websocket(asio::io_context& io, asio::ssl::context& tls, Handlers handlers,
                     WebsocketTimeouts timeouts)
    : timeouts_(timeouts),
      resolver_(io),
      socket_(io),
      deadline_(io),
      idle_(io),
      tls_context_(tls),
      handlers_(std::move(handlers)),
      received_(kSocketReadSize, '\0') {}

void Websocket::Dial(const StreamUrl& url, std::string open_frame,
                     std::function<void(const std::string&)> done) {
  auto self = shared_from_this();
  dial_done_ = std::move(done);
  auto fail = [self](const std::string& step, const std::string& cause) {
    self->Fail(step + ": " + (self->timed_out_ ? "timed out" : cause));
  };
  deadline_.expires_after(timeouts_.dial);
  deadline_.async_wait([self](error_code ec) {
    if (ec || self->open_) return;
    // The step under way ends with an aborted operation and reports the time-out.
    self->timed_out_ = true;
    self->resolver_.cancel();
    error_code ignored;
    self->socket_.close(ignored);
  });
  std::string host = url.port == "443" ? url.host : url.host + ":" + url.port;
  auto upgraded = [self, open = std::move(open_frame)] {
    if (self->done_) return;
    self->deadline_.cancel();
    self->open_ = true;
    self->AppendFrame(Opcode::kText, open);
    self->WatchIdle();
    std::exchange(self->dial_done_, nullptr)("");
  };
  auto connected = [self, host, url, upgraded, fail] {
    try {
      self->tls_ = std::make_unique<tls::Engine>(self->tls_context_.native_handle(), url.host);
    } catch (const std::exception& e) {
      return fail("tls handshake", e.what());
    }
    self->Handshake([self, host, url, upgraded, fail] { self->Upgrade(host, url, upgraded, fail); },
                    fail);
  };
  resolver_.async_resolve(
      url.host, url.port,
      [self, url, connected, fail](error_code ec, tcp::resolver::results_type results) {
        if (ec) return fail("resolve " + url.host, ec.message());
        asio::async_connect(self->socket_, results,
                            [self, connected, fail](error_code ec, const tcp::endpoint&) {
                              if (ec) return fail("connect", ec.message());
                              // Frames are gathered here already, so the kernel need not
                              // wait for more; writes never block (see Flush).
                              self->socket_.set_option(tcp::no_delay(true), ec);
                              self->socket_.non_blocking(true, ec);
                              if (ec) return fail("connect", ec.message());
                              connected();
                            });
      });
}

void Websocket::Handshake(std::function<void()> next, DialFailure fail) {
  tls::Engine::Step step = tls_->Handshake();
  Flush();
  if (step == tls::Engine::Step::kFailed) return fail("tls handshake", tls_->error());
  if (step == tls::Engine::Step::kDone) {
    tls_ready_ = true;
    return next();
  }
  ReadSocket([self = shared_from_this(), next, fail](const error_code& ec) {
    if (ec) return fail("tls handshake", ec.message());
    self->Handshake(next, fail);
  });
}

void Websocket::Upgrade(const std::string& host, const StreamUrl& url, std::function<void()> next,
                        DialFailure fail) {
  unsigned char random[16];
  try {
    random_.Take(random, sizeof random);
  } catch (const std::exception& e) {
    return fail("websocket upgrade", e.what());
  }
  std::string key = UpgradeKey(random);
  gathered_ = UpgradeRequest(host, url.target, key);
  Flush();
  AwaitUpgrade(key, std::move(next), std::move(fail));
}

void Websocket::AwaitUpgrade(const std::string& key, std::function<void()> next, DialFailure fail) {
  for (;;) {
    const long n = DecryptSome();
    // The answer counts even when the service hung up right behind it.
    UpgradeAnswer answer = CheckUpgradeAnswer(Unparsed(), key);
    if (answer.status == UpgradeAnswer::Status::kRefused) {
      return fail("websocket upgrade", answer.error);
    }
    if (answer.status == UpgradeAnswer::Status::kAccepted) {
      // What follows the answer are frames already.
      parsed_ += answer.header_size;
      return next();
    }
    if (n < 0) return fail("websocket upgrade", tls_->error());
    if (n == 0) break;
  }
  ReadSocket([self = shared_from_this(), key, next, fail](const error_code& ec) {
    if (ec) return fail("websocket upgrade", ec.message());
    self->AwaitUpgrade(key, next, fail);
  });
}

void Websocket::ReadSocket(std::function<void(const error_code&)> next) {
  reading_ = true;
  socket_.async_read_some(
      asio::buffer(received_),
      [self = shared_from_this(), next = std::move(next)](error_code ec, size_t size) {
        self->reading_ = false;
        if (!ec) {
          self->heard_ = true;
          if (!self->tls_->Feed(self->received_.data(), size)) ec = asio::error::no_memory;
        }
        next(ec);
      });
}

long Websocket::DecryptSome() {
  if (plain_.size() < plain_size_ + kDecryptSize) plain_.resize(plain_size_ + kDecryptSize);
  long n = tls_->Read(plain_.data() + plain_size_, kDecryptSize);
  if (n > 0) plain_size_ += static_cast<size_t>(n);
  return n;
}

std::string_view Websocket::Unparsed() const {
  return std::string_view(plain_.data() + parsed_, plain_size_ - parsed_);
}

void Websocket::DropParsed() {
  if (parsed_ == 0) return;
  std::memmove(plain_.data(), plain_.data() + parsed_, plain_size_ - parsed_);
  plain_size_ -= parsed_;
  parsed_ = 0;
}

void Websocket::Read() {
  paused_ = false;
  Pump();
}

void Websocket::Pump() {
  if (handling_ || !open_) return;
  // A handler may drop the caller's hold on this websocket.
  auto self = shared_from_this();
  for (;;) {
    if (!HandleFrames()) return;
    long n = DecryptSome();
    if (n < 0) return Fail("websocket read: " + tls_->error());
    if (n == 0) break;
  }
  Flush();  // TLS may have had something to answer
  if (reading_) return;
  ReadSocket([self](const error_code& ec) {
    if (ec) return self->Fail("websocket read: " + ec.message());
    self->Pump();
  });
}

bool Websocket::HandleFrames() {
  handling_ = true;
  bool go_on = true;
  while (go_on && !unframed_) {
    if (!closing() && (done_ || paused_)) {
      go_on = false;
    } else if (!closing() && writing_in_flight_ && gathered_.size() > kMaxBatchBytes) {
      // The peer does not read what it is sent: nothing more is read until that went out, so
      // the acknowledgements waiting for it stay bounded.
      blocked_on_writes_ = true;
      go_on = false;
    } else {
      Frame frame;
      Refused refused;
      FrameStatus status = ParseServerFrame(Unparsed(), kMaxMessage, frame, refused);
      if (status == FrameStatus::kIncomplete) break;
      if (status == FrameStatus::kBad) {
        Refuse(refused);
        break;
      }
      parsed_ += frame.size;
      HandleFrame(frame);
    }
  }
  // What follows a refused frame cannot be told apart from it, and nothing may follow a close:
  // dropped unread.
  if (unframed_) parsed_ = plain_size_;
  handling_ = false;
  DropParsed();
  return go_on && (!done_ || closing());
}

void Websocket::HandleFrame(const Frame& frame) {
  switch (frame.opcode) {
    case Opcode::kText:
    case Opcode::kBinary:
      if (fragmented_) {
        return Refuse({Refusal::kMessageInFragments, "a new message inside a fragmented one"});
      }
      if (frame.final) return Deliver(frame.payload);
      fragmented_ = true;
      fragments_.assign(frame.payload);
      return;
    case Opcode::kContinuation: {
      if (!fragmented_) {
        return Refuse({Refusal::kStrayContinuation, "a continuation without a message"});
      }
      if (fragments_.size() + frame.payload.size() > kMaxMessage) {
        return Refuse({Refusal::kTooBig, "message too big"});
      }
      fragments_.append(frame.payload);
      if (!frame.final) return;
      fragmented_ = false;
      std::string message = std::exchange(fragments_, std::string());
      return Deliver(message);
    }
    case Opcode::kPing:
      if (!done_) AppendFrame(Opcode::kPong, frame.payload);
      return;
    case Opcode::kPong:
      return;
    case Opcode::kClose:
      return PeerClosed(frame.payload);
  }
}

void Websocket::Deliver(std::string_view message) {
  if (!done_) handlers_.on_message(message);
}

void Websocket::PeerClosed(std::string_view payload) {
  if (closing()) return FinishClose();  // the answer to ours
  if (done_) return;
  // Answered, as the protocol asks, before the websocket is reported lost; the answer may have
  // to wait behind a write in flight.
  CloseAnswer answer = AnswerClose(payload);
  std::string cause = answer.refused ? "websocket read: " + answer.refused->text
                                     : "websocket closed by the service";
  if (answer.code) cause += " (code " + std::to_string(*answer.code) + ")";
  FailAfterClose(cause, answer.payload);
}

void Websocket::Refuse(const Refused& refused) {
  const std::string cause = "websocket read: " + refused.text;
  if (closing() || done_) return Fail(cause);
  FailAfterClose(cause, ClosePayload(CloseCode(refused.why)));
}

void Websocket::FailAfterClose(const std::string& cause, std::string_view payload) {
  done_ = true;
  unframed_ = true;
  failure_ = cause;
  // The peer hears why first; its hang-up is not waited for long, and what it sends is dropped.
  // A peer that never hangs up, or never reads, holds the session's resume only this long.
  constexpr std::chrono::milliseconds kFailedCloseWait = std::chrono::seconds(2);
  SendClose(payload, std::min(timeouts_.dial, kFailedCloseWait));
  Flush();
}

void Websocket::SendClose(std::string_view payload, std::chrono::milliseconds wait) {
  AppendFrame(Opcode::kClose, payload);
  deadline_.expires_after(wait);
  deadline_.async_wait([self = shared_from_this()](error_code ec) {
    if (!ec) self->FinishClose();
  });
}

void Websocket::WatchIdle() {
  idle_.expires_after(timeouts_.idle);
  idle_.async_wait([self = shared_from_this()](error_code ec) {
    if (ec || self->done_) return;
    // While reading waits for this end, silence says nothing about the peer.
    if (self->heard_ || !self->reading_) {
      self->heard_ = false;
      self->pinged_ = false;
    } else if (!self->pinged_) {
      self->pinged_ = true;
      self->AppendFrame(Opcode::kPing, "");
    } else {
      return self->Fail("websocket read: the service stopped answering");
    }
    self->WatchIdle();
  });
}

void Websocket::Send(std::shared_ptr<const std::string> bytes) {
  if (done_ || !open_) return;
  AppendFrame(Opcode::kBinary, *bytes);
}

void Websocket::AppendFrame(Opcode opcode, std::string_view payload) {
  unsigned char mask[4];
  random_.Take(mask, sizeof mask);
  AppendClientFrame(gathered_, opcode, payload, mask);
  // Everything queued until this turn ends leaves together.
  if (flush_posted_) return;
  flush_posted_ = true;
  asio::post(socket_.get_executor(), [self = shared_from_this()] {
    self->flush_posted_ = false;
    self->Flush();
  });
}

void Websocket::Flush() {
  if (writing_in_flight_ || write_failed_ || !tls_ || !socket_.is_open()) return;
  if (tls_ready_ && !gathered_.empty()) {
    bool written = tls_->Write(gathered_);
    gathered_.clear();
    if (!written) return WriteFailed("websocket write: " + tls_->error());
  }
  tls_->TakeOutput(writing_);
  if (writing_.empty()) return;
  // The socket does not block: what the kernel takes now goes at once, the rest once it has room.
  error_code ec;
  size_t sent = socket_.write_some(asio::buffer(writing_), ec);
  if (ec == asio::error::would_block || ec == asio::error::try_again) {
    ec = {};
    sent = 0;
  }
  if (ec) return WriteFailed("websocket write: " + ec.message());
  writing_.erase(0, sent);
  if (writing_.empty()) return;
  writing_in_flight_ = true;
  socket_.async_wait(tcp::socket::wait_write, [self = shared_from_this()](error_code ec) {
    self->writing_in_flight_ = false;
    if (ec) return self->WriteFailed("websocket write: " + ec.message());
    self->Flush();
    if (std::exchange(self->blocked_on_writes_, false)) self->Pump();
  });
}

void Websocket::WriteFailed(const std::string& cause) {
  write_failed_ = true;
  gathered_.clear();
  Fail(cause);
}

void Websocket::Close(std::function<void()> done) {
  if (failure_) {
    // A failure's close is under way already: it ends this one, with no failure reported.
    failure_.reset();
    close_done_ = std::move(done);
    return;
  }
  if (done_ || !open_) {
    Abandon();
    done();
    return;
  }
  done_ = true;
  paused_ = false;
  close_done_ = std::move(done);
  SendClose(ClosePayload(kNormalClose), timeouts_.dial);
  Pump();
}

void Websocket::FinishClose() {
  auto done = std::exchange(close_done_, nullptr);
  std::optional<std::string> failure = std::exchange(failure_, std::nullopt);
  if (!done && !failure) return;
  // close_notify leaves with what is gathered; the socket closes without waiting for it.
  tls_->Shutdown();
  Flush();
  Abandon();
  if (done) return done();
  if (handlers_.on_failure) handlers_.on_failure(*failure);
}

void Websocket::Abandon() {
  done_ = true;
  dial_done_ = nullptr;
  close_done_ = nullptr;
  failure_.reset();
  resolver_.cancel();
  deadline_.cancel();
  idle_.cancel();
  error_code ignored;
  socket_.close(ignored);
  gathered_.clear();
}

void Websocket::Fail(const std::string& cause) {
  if (closing()) return FinishClose();
  if (done_) return;
  if (!open_) {
    // Whatever failed while dialling, a write included, fails the dial.
    auto done = std::exchange(dial_done_, nullptr);
    Abandon();
    if (done) done(cause);
    return;
  }
  done_ = true;
  if (handlers_.on_failure) handlers_.on_failure(cause);
}

}  // namespace orvo::tunnel::session
