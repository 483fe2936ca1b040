// The HTTP exchange of a cloud call, and its one transport over libcurl.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orvo::aws {

struct HttpRequest {
  std::string method = "GET";
  std::string scheme = "https";
  // Host as the Host header carries it: name, or name and port when not the scheme's default.
  std::string host = {};
  // The path as sent, already percent-encoded.
  std::string path = "/";
  // Query parameters, not encoded; a parameter without value has an empty one.
  std::vector<std::pair<std::string, std::string>> query = {};
  std::vector<std::pair<std::string, std::string>> headers = {};
  std::string body = {};
  // A longer answer body fails the exchange; 0: no bound.
  size_t max_body_bytes = 0;

  // The query in wire form: names and values percent-encoded, in the given order.
  std::string EncodedQuery() const;
  std::string Url() const;
};

struct HttpResponse {
  long status = 0;
  // Names in lower case; the last value of a repeated header wins.
  std::map<std::string, std::string> headers;
  std::string body;

  std::string Header(const std::string& lower_name) const;
};

// Sends the request and returns whatever status the server answered. Throws orvo::Error when no
// answer arrives (name resolution, connection, TLS, time-out) or its body is longer than
// max_body_bytes; its text names no header or body.
HttpResponse Send(const HttpRequest& request);

}  // namespace orvo::aws
