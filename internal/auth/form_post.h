// One HTTP POST of a form to a token endpoint, over libcurl.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/encoding/query.h"

namespace orvo::auth {

using Form = std::vector<std::pair<std::string, std::string>>;

struct HttpAnswer {
  long status = 0;
  std::string reason;  // the status line's reason phrase, when the protocol has one
  std::string body;
};

// "application/x-www-form-urlencoded" encoding of `form`, in its order.
std::string EncodeForm(const Form& form);
using encoding::ParseQuery;
using encoding::QueryEscape;

// A token endpoint's answer is a few kilobytes; one far larger is not read into memory.
inline constexpr size_t kMaxAnswerBytes = 1 << 20;

// How long a post may take; a token endpoint that accepts and never answers fails the post.
struct PostLimits {
  long connect_seconds = 30;
  long total_seconds = 60;
};

// Posts `form` to `url` (http or https, certificates checked against the system's roots), with
// `authorization` as the Authorization header when non-empty. Redirects are not followed. Any
// answer comes back, whatever its status; a transport failure, a time limit passed or a body past
// kMaxAnswerBytes throws orvo::Error ("Post \"<url>\": <cause>", such as "Post \"<url>\": Operation
// timed out after 60000 milliseconds with 0 bytes received").
HttpAnswer PostForm(const std::string& url, const Form& form, const std::string& authorization,
                    const PostLimits& limits = {});

}  // namespace orvo::auth
