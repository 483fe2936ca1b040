/*
 * Turns a request into a libcurl transfer and back. The URL joins scheme, host, path and the
 * encoded query, and headers go as "name: value" lines. A transport failure or an oversize body is
 * thrown with the "send request" step named, and any status the server answers is returned as it
 * is for callers to judge.
 */
#include "internal/aws/http.h"

#include <strings.h>

#include "internal/aws/encoding.h"
#include "internal/curl/transfer.h"
#include "internal/error.h"

namespace orvo::aws {

std::string HttpRequest::EncodedQuery() const {
  std::string out;
  for (const auto& [name, value] : query) {
    if (!out.empty()) out += '&';
    // Names and values are encoded, and {"attributes", ""} gives "attributes=".
    out += UriEncode(name, false) + "=" + UriEncode(value, false);
  }
  return out;
}

std::string HttpRequest::Url() const {
  std::string url = scheme + "://" + host + path;
  if (!query.empty()) url += "?" + EncodedQuery();
  return url;
}

std::string HttpResponse::Header(const std::string& lower_name) const {
  auto it = headers.find(lower_name);
  return it == headers.end() ? std::string() : it->second;
}

HttpResponse Send(const HttpRequest& request) {
  curl::Request transfer{.method = request.method, .url = request.Url(), .body = request.body};
  for (const auto& [name, value] : request.headers) transfer.headers.push_back(name + ": " + value);
  // No "Expect: 100-continue" round trip, and no content type curl would add on its own.
  transfer.headers.push_back("Expect:");
  if (!request.body.empty()) {
    bool has_type = false;
    for (const auto& header : request.headers) {
      // Compared without regard to case, since callers may write "Content-Type" in mixed case.
      has_type = has_type || strcasecmp(header.first.c_str(), "content-type") == 0;
    }
    if (!has_type) transfer.headers.push_back("Content-Type:");
  }
  // POST and PUT send a body even when it is empty.
  transfer.send_body = !request.body.empty() || request.method == "POST" || request.method == "PUT";
  transfer.connect_timeout_seconds = 30;
  // A stalled transfer ends; a slow large download does not.
  transfer.stall_seconds = 60;
  transfer.max_body_bytes = request.max_body_bytes;

  curl::Response answer = Step("send request", [&] { return curl::Transfer(transfer); });
  return HttpResponse{answer.status, std::move(answer.headers), std::move(answer.body)};
}

}  // namespace orvo::aws
