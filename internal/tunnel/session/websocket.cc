#include "internal/tunnel/session/websocket.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <cstring>

#include "internal/error.h"

namespace orvo::tunnel::session {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

constexpr auto kDialTimeout = std::chrono::seconds(30);
// Nothing heard for this long: the websocket pings, and a peer silent for as long again is gone.
constexpr auto kIdleTimeout = std::chrono::minutes(5);
// The largest message taken from the peer; senders cut stream data into small payloads.
constexpr size_t kMaxMessage = 1 << 20;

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

Websocket::Websocket(asio::io_context& io, asio::ssl::context& tls, Handlers handlers)
    : ws_(io, tls), handlers_(std::move(handlers)) {
  ws_.read_message_max(kMaxMessage);
  ws_.binary(true);
  ws_.next_layer().set_on_error(
      [this](beast::error_code ec) { Fail("websocket write: " + ec.message()); });
}

void Websocket::Dial(const StreamUrl& url, std::string open_frame,
                     std::function<void(const std::string&)> done) {
  auto self = shared_from_this();
  auto open = std::make_shared<const std::string>(std::move(open_frame));
  auto resolver = std::make_shared<tcp::resolver>(ws_.get_executor());
  auto fail = [self, done](const std::string& step, const beast::error_code& ec) {
    if (!self->done_) done(step + ": " + ec.message());
  };
  auto& tls = ws_.next_layer().next_layer();
  ws_.next_layer().set_owner(weak_from_this());
  // The server name for virtual hosting, and the certificate checked against the host.
  SSL_set_tlsext_host_name(tls.native_handle(), url.host.c_str());
  tls.set_verify_mode(asio::ssl::verify_peer);
  tls.set_verify_callback(asio::ssl::host_name_verification(url.host));
  std::string host_header = url.port == "443" ? url.host : url.host + ":" + url.port;
  resolver->async_resolve(
      url.host, url.port,
      [self, resolver, url, host_header, open, done, fail](beast::error_code ec,
                                                           tcp::resolver::results_type results) {
        if (ec) return fail("resolve " + url.host, ec);
        beast::get_lowest_layer(self->ws_).expires_after(kDialTimeout);
        beast::get_lowest_layer(self->ws_).async_connect(
            results,
            [self, url, host_header, open, done, fail](beast::error_code ec, const tcp::endpoint&) {
              if (ec) return fail("connect", ec);
              self->ws_.next_layer().next_layer().async_handshake(
                  asio::ssl::stream_base::client,
                  [self, url, host_header, open, done, fail](beast::error_code ec) {
                    if (ec) return fail("tls handshake", ec);
                    beast::get_lowest_layer(self->ws_).expires_never();
                    websocket::stream_base::timeout timeout{};
                    timeout.handshake_timeout = kDialTimeout;
                    timeout.idle_timeout = kIdleTimeout;
                    timeout.keep_alive_pings = true;
                    self->ws_.set_option(timeout);
                    self->ws_.async_handshake(host_header, url.target,
                                              [self, open, done, fail](beast::error_code ec) {
                                                if (ec) return fail("websocket upgrade", ec);
                                                if (self->done_) return;
                                                self->open_ = true;
                                                self->AppendFrame(*open, true);
                                                done("");
                                                for (const Pending& p : self->queue_) {
                                                  self->AppendFrame(*p.bytes, p.text);
                                                }
                                                self->queue_.clear();
                                              });
                  });
            });
      });
}

void Websocket::Send(std::shared_ptr<const std::string> bytes, bool text) {
  if (done_) return;  // failed, or closing: nothing may follow the close frame
  if (!open_) {
    queue_.push_back(Pending{std::move(bytes), text});
    return;
  }
  AppendFrame(*bytes, text);
}

void Websocket::AppendFrame(std::string_view payload, bool text) {
  size_t size = payload.size();
  size_t length_bytes = size < 126 ? 0 : size <= 0xffff ? 2 : 8;
  unsigned char mask[4];
  masks_.Take(mask, sizeof mask);
  ws_.next_layer().Append(2 + length_bytes + 4 + size, [&](char* frame) {
    auto* out = reinterpret_cast<unsigned char*>(frame);
    *out++ = 0x80 | (text ? 0x1 : 0x2);  // final, text or binary
    if (length_bytes == 0) {
      *out++ = static_cast<unsigned char>(0x80 | size);  // masked
    } else {
      *out++ = length_bytes == 2 ? 0x80 | 126 : 0x80 | 127;
      for (int shift = static_cast<int>(length_bytes) * 8 - 8; shift >= 0; shift -= 8) {
        *out++ = static_cast<unsigned char>(size >> shift);
      }
    }
    std::memcpy(out, mask, sizeof mask);
    out += sizeof mask;
    uint64_t wide;
    unsigned char repeated[8] = {mask[0], mask[1], mask[2], mask[3],
                                 mask[0], mask[1], mask[2], mask[3]};
    std::memcpy(&wide, repeated, sizeof wide);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      uint64_t chunk;
      std::memcpy(&chunk, payload.data() + i, sizeof chunk);
      chunk ^= wide;
      std::memcpy(out + i, &chunk, sizeof chunk);
    }
    for (; i < size; ++i) out[i] = static_cast<unsigned char>(payload[i]) ^ mask[i & 3];
  });
}

void Websocket::CloseAfterWrites() {
  if (closing_) return;
  closing_ = true;
  auto self = shared_from_this();
  // The close frame goes through the same gathered writes, after every message.
  ws_.async_close(websocket::close_code::normal, [self](beast::error_code) {
    auto done = std::move(self->close_done_);
    self->close_done_ = nullptr;
    if (done) done();
  });
}

void Websocket::Read() {
  paused_ = false;
  if (reading_ || done_) return;
  reading_ = true;
  auto self = shared_from_this();
  ws_.async_read(read_buffer_, [self](beast::error_code ec, size_t) {
    self->reading_ = false;
    if (ec) return self->Fail("websocket read: " + ec.message());
    if (self->done_) return;
    auto data = self->read_buffer_.cdata();
    self->handlers_.on_message(
        std::string_view(static_cast<const char*>(data.data()), data.size()));
    self->read_buffer_.consume(self->read_buffer_.size());
    if (self->paused_) return;
    // Most messages read queue an acknowledgement. From a peer that does not read what it is
    // sent nothing more is read until that went out, so what waits for it stays bounded.
    if (self->ws_.next_layer().gathered() > kMaxBatchBytes) {
      // Held by the stream's own state: a strong hold would keep both alive for ever.
      return self->ws_.next_layer().AfterWrites([weak = self->weak_from_this()] {
        auto self = weak.lock();
        if (self && !self->paused_) self->Read();
      });
    }
    self->Read();
  });
}

void Websocket::Close(std::function<void()> done) {
  if (done_ || !open_) {
    Abandon();
    done();
    return;
  }
  done_ = true;
  close_done_ = std::move(done);
  CloseAfterWrites();
}

void Websocket::Abandon() {
  done_ = true;
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().close(ignored);
  ws_.next_layer().Discard();
}

void Websocket::Fail(const std::string& cause) {
  if (done_) return;
  done_ = true;
  if (handlers_.on_failure) handlers_.on_failure(cause);
}

}  // namespace orvo::tunnel::session
