#include "internal/auth/form_post.h"

#include <cctype>

#include "internal/curl/transfer.h"
#include "internal/encoding/url.h"
#include "internal/error.h"

namespace orvo::auth {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string QueryUnescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::map<std::string, std::string> ParseQuery(std::string_view query) {
  std::map<std::string, std::string> values;
  while (!query.empty()) {
    size_t end = query.find('&');
    std::string_view part = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    if (part.empty()) continue;
    size_t eq = part.find('=');
    std::string key = QueryUnescape(part.substr(0, eq));
    std::string value = eq == std::string_view::npos ? "" : QueryUnescape(part.substr(eq + 1));
    values.emplace(std::move(key), std::move(value));  // the first value stays
  }
  return values;
}

std::string EncodeForm(const Form& form) {
  std::string out;
  for (const auto& [key, value] : form) {
    if (!out.empty()) out += '&';
    out += QueryEscape(key) + "=" + QueryEscape(value);
  }
  return out;
}

HttpAnswer PostForm(const std::string& url, const Form& form, const std::string& authorization,
                    const PostLimits& limits) {
  curl::Request request{
      .method = "POST",
      .url = url,
      .headers = {"Content-Type: application/x-www-form-urlencoded", "Accept: application/json"},
      .body = EncodeForm(form),
      .send_body = true,
      .connect_timeout_seconds = limits.connect_seconds,
      .timeout_seconds = limits.total_seconds,
      .max_body_bytes = kMaxAnswerBytes};
  if (!authorization.empty()) request.headers.push_back("Authorization: " + authorization);
  curl::Response answer;
  try {
    answer = curl::Transfer(request);
  } catch (const std::exception& error) {
    throw Error("Post \"" + encoding::RedactUrl(url) + "\": " + error.what());
  }
  return HttpAnswer{answer.status, std::move(answer.reason), std::move(answer.body)};
}

}  // namespace orvo::auth
