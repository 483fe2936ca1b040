/*
 * Sends one request on a socket of its own and parses the answer's head with a Beast parser whose
 * buffer_body writes straight into the caller's memory. The socket, read buffer and parser stay in
 * the Exchange for ReadBody and Fail, which read the body through them. TakeBody moves all three
 * into a stream, and TakeHijacked moves the socket plus a copy of the buffered bytes, so after
 * either one the Exchange has no socket. Socket and parser errors become orvo::Error prefixed with
 * the step that failed.
 */
#include "internal/docker/engine/exchange.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <limits>
#include <nlohmann/json.hpp>

#include "internal/docker/engine/client.h"
#include "internal/docker/engine/socket_stream.h"
#include "internal/encoding/json.h"
#include "internal/encoding/quote.h"
#include "internal/encoding/utf8.h"
#include "internal/error.h"

namespace orvo::docker::engine {
namespace {

namespace http = boost::beast::http;
using Parser = http::response_parser<http::buffer_body>;

// The cap on ReadBody's total, 1 MiB; TakeBody streams have none.
constexpr size_t kMaxBody = 1 << 20;
// How much of a plain-text error answer an error text shows.
constexpr size_t kMaxShownText = 200;

void Check(const boost::system::error_code& ec, const char* step) {
  if (ec) throw Error(std::string(step) + ": " + ec.message());
}

// Both ends are trimmed of spaces, tabs, CR and LF; an all-blank text gives an empty view.
std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n";
  const size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) + 1 - first);
}

// A plain-text answer's body (no type at all, or text/plain), cut short: what a proxy, or a TLS
// engine asked without TLS, says went wrong. Empty for any other answer.
std::string PlainText(std::string_view content_type, std::string_view body) {
  // The media type is what precedes any ";", trimmed and compared case-insensitively, so
  // "Text/Plain; charset=utf-8" qualifies; an absent header also counts as plain.
  const std::string_view media = Trimmed(content_type.substr(0, content_type.find(';')));
  if (!media.empty() && !boost::beast::iequals({media.data(), media.size()}, "text/plain")) {
    return "";
  }
  body = Trimmed(body);
  if (body.size() <= kMaxShownText) return std::string(body);
  std::string_view shown = body.substr(0, kMaxShownText);
  while (encoding::EndsInPartialRune(shown)) shown.remove_suffix(1);
  return std::string(shown) + "\u2026";
}

// Up to `size` body bytes into `data`; 0 once the body is complete.
size_t ReadBodySome(Socket& socket, boost::beast::flat_buffer& buffer, Parser& parser, char* data,
                    size_t size) {
  // Each pass points the body at the caller's space and reads. A read that yields only headers or
  // chunk framing leaves got at 0 and loops again, and need_buffer only means that space is full.
  SocketStream stream(socket);
  while (!parser.is_done() && size > 0) {
    parser.get().body().data = data;
    parser.get().body().size = size;
    boost::system::error_code ec;
    http::read_some(stream, buffer, parser, ec);
    if (ec == http::error::need_buffer) ec = {};
    Check(ec, "read answer");
    size_t got = size - parser.get().body().size;
    if (got > 0) return got;
  }
  // Reached once the parser is done, or when size is 0.
  return 0;
}

class BodyConnection : public Connection {
 public:
  BodyConnection(std::unique_ptr<Socket> socket, boost::beast::flat_buffer buffer,
                 std::unique_ptr<Parser> parser)
      : socket_(std::move(socket)), buffer_(std::move(buffer)), parser_(std::move(parser)) {}

  size_t Read(char* data, size_t size) override {
    return ReadBodySome(*socket_, buffer_, *parser_, data, size);
  }
  void Write(const char*, size_t) override { throw Error("write: an answer is read only"); }
  void CloseWrite() override { throw Error("close write: an answer is read only"); }
  void Close() override { socket_->Close(); }

 private:
  std::unique_ptr<Socket> socket_;
  boost::beast::flat_buffer buffer_;
  std::unique_ptr<Parser> parser_;
};

class HijackedConnection : public Connection {
 public:
  HijackedConnection(std::unique_ptr<Socket> socket, std::string early)
      : socket_(std::move(socket)), early_(std::move(early)) {}

  size_t Read(char* data, size_t size) override {
    // Bytes the parser buffered past the head belong to the raw stream and are served before the
    // socket, or the start of the attached output would be lost.
    if (early_taken_ < early_.size()) {
      size_t n = std::min(size, early_.size() - early_taken_);
      std::copy_n(early_.data() + early_taken_, n, data);
      early_taken_ += n;
      return n;
    }
    return socket_->ReadSome(data, size);
  }
  void Write(const char* data, size_t size) override { socket_->WriteAll(data, size); }
  void CloseWrite() override { socket_->ShutdownWrite(); }
  void Close() override { socket_->Close(); }

 private:
  std::unique_ptr<Socket> socket_;
  std::string early_;
  size_t early_taken_ = 0;
};

}  // namespace

Exchange::Exchange(std::unique_ptr<Socket> socket, const std::string& host, const Request& request)
    : socket_(std::move(socket)) {
  SocketStream stream(*socket_);
  // 11 is HTTP/1.1.
  http::request<http::string_body> message(request.method, request.target, 11);
  message.set(http::field::host, host);
  message.set(http::field::user_agent, "orvo");
  // Asks the engine to switch the connection to raw streams after the head, which TakeHijacked
  // then serves.
  if (request.upgrade) {
    message.set(http::field::connection, "Upgrade");
    message.set(http::field::upgrade, "tcp");
  }
  if (!request.content_type.empty()) message.set(http::field::content_type, request.content_type);
  message.body() = request.body;
  // Sets Content-Length from the body.
  message.prepare_payload();
  boost::system::error_code ec;
  http::write(stream, message, ec);
  Check(ec, "send request");
  // No limit for streams (Boost 1.74 reads boost::none as a limit of nothing); ReadBody has one.
  parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
  // Reads only the head; body bytes that arrive with it stay in buffer_.
  http::read_header(stream, buffer_, *parser_, ec);
  Check(ec, "read answer");
}

std::string Exchange::ReadBody() {
  std::string body;
  char piece[16384];
  while (size_t n = ReadBodySome(*socket_, buffer_, *parser_, piece, sizeof piece)) {
    // Checked before appending, so the body never exceeds kMaxBody.
    if (body.size() + n > kMaxBody) throw Error("read answer: body too large");
    body.append(piece, n);
  }
  return body;
}

void Exchange::Fail() {
  std::string body = ReadBody();
  std::string text = "status " + std::to_string(status());
  const nlohmann::json json = encoding::ParseJson(body);
  // A string "message" member wins; otherwise the text is "status N", plus the quoted start of a
  // plain-text body, as in "status 502: bad gateway".
  if (const nlohmann::json& message = encoding::JsonMember(json, "message"); message.is_string()) {
    text = message.get<std::string>();
  } else {
    const auto type = parser_->get()[http::field::content_type];
    const std::string plain = PlainText({type.data(), type.size()}, body);
    if (!plain.empty()) text += ": " + encoding::QuoteUnprintable(plain);
  }
  // 404 and 409 get their own types, so callers can tell a missing object or a conflict from other
  // failures.
  if (status() == 404) throw NotFoundError(text);
  if (status() == 409) throw ConflictError(text);
  throw Error(text);
}

std::unique_ptr<Connection> Exchange::TakeBody() {
  return std::make_unique<BodyConnection>(std::move(socket_), std::move(buffer_),
                                          std::move(parser_));
}

std::unique_ptr<Connection> Exchange::TakeHijacked() {
  // Copies the bytes buffered past the head; the parser is dropped, so nothing more is read as
  // HTTP.
  auto early = buffer_.cdata();
  std::string bytes(static_cast<const char*>(early.data()), early.size());
  return std::make_unique<HijackedConnection>(std::move(socket_), std::move(bytes));
}

}  // namespace orvo::docker::engine
