/*
 * Builds the HTTP request that asks a server to switch a connection to the websocket protocol, and
 * checks the server's answer. UpgradeKey turns 16 random bytes into the key, and UpgradeRequest
 * sends that key. CheckUpgradeAnswer must be given the same key to verify Sec-WebSocket-Accept. It
 * is called again as received bytes grow: it waits while the header is unfinished, refuses long,
 * non-101 or non-upgrading answers, and on acceptance reports how many bytes the header took.
 */
#include "internal/tunnel/session/websocket_upgrade.h"

#include <openssl/evp.h>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/rfc7230.hpp>

#include "internal/encoding/base64.h"

namespace orvo::tunnel::session {
namespace {

namespace http = boost::beast::http;

// 8192 bytes. An answer header longer than this is refused instead of waited for.
constexpr size_t kMaxAnswerHeader = 8 << 10;

// The accept value a server proves it read `key` with (RFC 6455, section 4.2.2).
std::string ExpectedAccept(const std::string& key) {
  const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha1(), nullptr) != 1) return "";
  return encoding::Base64Encode(std::string_view(reinterpret_cast<char*>(digest), size));
}

using boost::beast::string_view;

bool EqualsNoCase(string_view a, string_view b) { return boost::beast::iequals(a, b); }

bool HasToken(string_view list, string_view token) {
  // token_list splits a comma-separated header value, so a Connection header of keep-alive,
  // Upgrade still matches.
  for (auto item : http::token_list(list)) {
    if (EqualsNoCase(item, token)) return true;
  }
  return false;
}

UpgradeAnswer Refused(std::string error) {
  return {UpgradeAnswer::Status::kRefused, 0, std::move(error)};
}

}  // namespace

// Sixteen bytes encode to 24 base64 characters.
std::string UpgradeKey(const unsigned char random[16]) {
  return encoding::Base64Encode(std::string_view(reinterpret_cast<const char*>(random), 16));
}

std::string UpgradeRequest(const std::string& host, const std::string& target,
                           const std::string& key) {
  return "GET " + target +
         " HTTP/1.1\r\n"
         "Host: " +
         host +
         "\r\n"
         "Upgrade: websocket\r\n"
         "Connection: Upgrade\r\n"
         "Sec-WebSocket-Key: " +
         key +
         "\r\n"
         "Sec-WebSocket-Version: 13\r\n"
         "\r\n";
}

UpgradeAnswer CheckUpgradeAnswer(std::string_view bytes, const std::string& key) {
  http::response_parser<http::empty_body> parser;
  parser.header_limit(kMaxAnswerHeader);
  parser.skip(true);  // a 101 answer has no body, whatever its header says
  boost::beast::error_code ec;
  size_t used = parser.put(boost::asio::buffer(bytes.data(), bytes.size()), ec);
  // The header is unfinished but could still fit, so the default answer is returned and the caller
  // retries with more bytes.
  if (ec == http::error::need_more && bytes.size() <= kMaxAnswerHeader) return {};
  if (ec == http::error::need_more || ec == http::error::header_limit) {
    return Refused("answer header too long");
  }
  if (ec) return Refused("not an HTTP answer");
  // The parser may take the bytes without error and still lack the end of the header.
  if (!parser.is_header_done()) return {};
  const auto& answer = parser.get();
  if (answer.result_int() != 101) {
    return Refused("declined with HTTP status " + std::to_string(answer.result_int()));
  }
  // Upgrade must equal websocket as a whole, in any case. Connection only needs to list upgrade
  // among its tokens.
  if (!EqualsNoCase(answer[http::field::upgrade], "websocket") ||
      !HasToken(answer[http::field::connection], "upgrade")) {
    return Refused("the answer does not upgrade to a websocket");
  }
  if (answer["Sec-WebSocket-Accept"] != ExpectedAccept(key)) {
    return Refused("the answer's Sec-WebSocket-Accept does not match the key");
  }
  // used counts only the header's bytes; anything after them in bytes is already websocket frames.
  return {UpgradeAnswer::Status::kAccepted, used, ""};
}

}  // namespace orvo::tunnel::session
