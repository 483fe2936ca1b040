/*
 * Encodes a form, in its order, as application/x-www-form-urlencoded text and posts it with a
 * bounded answer size and time limits. Any transfer failure is rethrown as an Error that names the
 * redacted URL.
 */
#include "internal/auth/form_post.h"

#include <cctype>

#include "internal/curl/transfer.h"
#include "internal/encoding/url.h"
#include "internal/error.h"

namespace orvo::auth {

std::string EncodeForm(const Form& form) {
  std::string out;
  for (const auto& [key, value] : form) {
    // The separator goes before each pair but the first, so an empty form posts an empty body.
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
    // The URL passes through RedactUrl before it enters the message, and the transfer's own text
    // follows as the cause.
    throw Error("Post \"" + encoding::RedactUrl(url) + "\": " + error.what());
  }
  return HttpAnswer{answer.status, std::move(answer.reason), std::move(answer.body)};
}

}  // namespace orvo::auth
