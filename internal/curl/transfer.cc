/*
 * Runs one HTTP exchange through libcurl's easy interface and gathers the answer into a Response.
 * Transfer builds the handle and the header list, then points curl's write callback at a BodySink
 * that bounds the body and its header callback at the Response. It maps the Request's limits onto
 * curl options, performs the transfer, and turns failures into orvo::Error. AppendHeader starts
 * the headers afresh at each status line, so only the last answer's headers survive.
 */
#include "internal/curl/transfer.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <string>
#include <string_view>

#include "internal/ascii.h"
#include "internal/error.h"

namespace orvo::curl {
namespace {

// too_large tells Transfer that the bound, not the network, ended the transfer.
struct BodySink {
  std::string* body;
  size_t max_bytes;  // 0: no bound
  bool too_large = false;
};

size_t AppendBody(char* data, size_t size, size_t count, void* user) {
  auto& sink = *static_cast<BodySink*>(user);
  const size_t bytes = size * count;
  // Subtracting avoids overflowing body size plus bytes, and body size never passes max_bytes
  // because larger appends are refused. With max 10, a body of 8 and 3 new bytes, 3 > 2, so the
  // chunk is refused.
  if (sink.max_bytes > 0 && bytes > sink.max_bytes - sink.body->size()) {
    sink.too_large = true;
    return 0;  // less than given: curl ends the transfer
  }
  sink.body->append(data, bytes);
  return bytes;
}

// A status line starts a new answer: "HTTP/1.1 401 Unauthorized\r\n".
void ReadStatusLine(std::string_view line, Response& response) {
  // Clearing here drops the headers of an interim 100 Continue or of a redirect's answer.
  response.headers.clear();
  response.reason.clear();
  size_t code = line.find(' ');
  // The reason starts after the second space. "HTTP/2 200\r\n" has one space only, so its reason
  // stays empty.
  size_t text = code == std::string_view::npos ? code : line.find(' ', code + 1);
  if (text == std::string_view::npos) return;
  std::string_view reason = line.substr(text + 1);
  while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) {
    reason.remove_suffix(1);
  }
  response.reason = std::string(reason);
}

size_t AppendHeader(char* data, size_t size, size_t count, void* user) {
  std::string_view line(data, size * count);
  auto& response = *static_cast<Response*>(user);
  if (line.starts_with("HTTP/")) {
    ReadStatusLine(line, response);
    return line.size();
  }
  size_t colon = line.find(':');
  // Lines without a colon, such as the blank line that ends the headers, are skipped.
  if (colon == std::string_view::npos) return line.size();
  std::string name = AsciiLower(line.substr(0, colon));
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  // Leading spaces and tabs are trimmed, then any trailing whitespace, which removes the CRLF.
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) {
    value.remove_suffix(1);
  }
  response.headers[name] = std::string(value);
  return line.size();
}

// Non-zero aborts the transfer once the caller asked to stop.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // curl calls this while the transfer runs; returning non-zero makes it abort with a callback
  // error.
  return static_cast<const std::stop_token*>(user)->stop_requested() ? 1 : 0;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

Response Transfer(const Request& request) {
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) throw Error("cannot start a transfer");
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  for (const std::string& line : request.headers) {
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (next == nullptr) throw Error("out of memory");
    // For a non-empty list, append returns the same head; releasing first keeps reset from freeing
    // the list that next still heads.
    headers.release();
    headers.reset(next);
  }

  Response response;
  BodySink body{&response.body, request.max_body_bytes};
  // curl writes its detailed failure text here; zero-filled so an empty text is detectable
  // afterwards.
  char error[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, request.protocols);
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  // Without NOBODY, curl would wait for a body after the HEAD answer.
  if (request.method == "HEAD") curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  if (request.send_body) {
    // curl does not copy POSTFIELDS, so request.body must stay alive until perform returns, which
    // the reference held for the call ensures. The explicit size lets an empty or binary body go
    // out as is.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, AppendHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &response);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  // Stops libcurl from using signals for its timeouts, which a program with several threads needs.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, request.connect_timeout_seconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, request.timeout_seconds);
  if (request.stall_seconds > 0) {
    // Below 1 byte per second for stall_seconds, curl ends the transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, request.stall_seconds);
  }
  // The progress callback runs only when a stop can be requested; otherwise progress stays off.
  if (request.stop.stop_possible()) {
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &request.stop);
  }
  // CURL_BLOB_COPY makes curl keep its own copy of the PEM.
  curl_blob ca{const_cast<char*>(request.ca_pem.data()), request.ca_pem.size(), CURL_BLOB_COPY};
  if (!request.ca_pem.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &ca);
  } else if (!request.ca_file.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, request.ca_file.c_str());
  }

  CURLcode code = curl_easy_perform(c);
  // Checked before the code: a refused body surfaces as a write error, and the size message says
  // more.
  if (body.too_large) {
    throw Error("answer body larger than " + std::to_string(request.max_body_bytes) + " bytes");
  }
  // curl's own buffer text is preferred; the generic text for the code is the fallback.
  if (code != CURLE_OK) throw Error(error[0] != '\0' ? error : curl_easy_strerror(code));
  // Reached for any status the server answered, error statuses included.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace orvo::curl
