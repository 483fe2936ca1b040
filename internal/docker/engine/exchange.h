// One HTTP/1.1 request to the engine on a connection of its own, and its answer: read whole,
// streamed as a dechunked body, or taken over as the raw connection of an attach.
#pragma once

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/verb.hpp>
#include <memory>
#include <string>

#include "internal/docker/engine/connection.h"
#include "internal/docker/engine/socket.h"

namespace orvo::docker::engine {

struct Request {
  boost::beast::http::verb method = boost::beast::http::verb::get;
  std::string target;  // path and query, already escaped
  std::string body;
  std::string content_type;  // with a body
  bool upgrade = false;      // asks the engine to hijack the connection ("Upgrade: tcp")
};

class Exchange {
 public:
  // Sends `request` with `host` as its Host header and reads the answer's head.
  Exchange(std::unique_ptr<Socket> socket, const std::string& host, const Request& request);

  unsigned status() const { return parser_->get().result_int(); }
  // The whole body (an engine's answers to these calls are small; a huge one fails).
  std::string ReadBody();
  // Throws what the answer says went wrong: the engine's {"message": ...} when it sent one,
  // else "status N", followed by ": " and the start of a plain-text body (quoted when it holds
  // control characters); NotFoundError for 404, ConflictError for 409.
  [[noreturn]] void Fail();
  // The body as a stream, dechunked; Write and CloseWrite fail on it.
  std::unique_ptr<Connection> TakeBody();
  // The connection past the answer's head, raw both ways; bytes the engine sent right after the
  // head come first.
  std::unique_ptr<Connection> TakeHijacked();

 private:
  using Parser = boost::beast::http::response_parser<boost::beast::http::buffer_body>;
  std::unique_ptr<Socket> socket_;
  boost::beast::flat_buffer buffer_;
  std::unique_ptr<Parser> parser_ = std::make_unique<Parser>();
};

}  // namespace orvo::docker::engine
