// One HTTP exchange over libcurl: the transport the sign-in, the cloud calls and the key-set
// fetch share. Callers choose the limits and name the request in their own error texts.
#pragma once

#include <cstddef>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

namespace orvo::curl {

struct Request {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers = {};  // "Name: value" lines; "Name:" drops curl's own
  std::string body = {};
  bool send_body = false;  // also for an empty body
  const char* protocols = "http,https";
  std::string ca_pem = {};           // trusted instead of the system's store, when set
  std::string ca_file = {};          // likewise, a PEM file
  long connect_timeout_seconds = 0;  // 0: curl's default
  long timeout_seconds = 0;          // the whole exchange; 0: none
  long stall_seconds = 0;     // ends a transfer below 1 byte per second for this long; 0: never
  size_t max_body_bytes = 0;  // a longer answer body fails the transfer; 0: no bound
  std::stop_token stop = {};  // aborts the transfer once requested
};

struct Response {
  long status = 0;
  std::string reason;  // the last status line's reason phrase, when the protocol has one
  // Of the last answer (after 100 Continue or a redirect); names in lower case, the last value
  // of a repeated header wins.
  std::map<std::string, std::string> headers;
  std::string body;
};

// Whatever status the server answered. Throws orvo::Error when no answer arrives; its text is
// curl's description of the failure and names no header or body. A body past max_body_bytes
// throws "answer body larger than <max_body_bytes> bytes" without being read further.
Response Transfer(const Request& request);

}  // namespace orvo::curl
