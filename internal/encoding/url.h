// The parts of an absolute URL ("scheme://[userinfo@]host[:port][/path][?query]") that the tool
// checks before it sends anything, and its form for error texts and log lines.
#pragma once

#include <string>
#include <string_view>

namespace orvo::encoding {

// The scheme in lower case; empty without "://".
std::string UrlScheme(std::string_view url);
// The host, without brackets around an IPv6 address or a port; empty without "://".
std::string UrlHost(std::string_view url);
// The URL with the password of its user-info replaced by "xxxxx" ("http://user:xxxxx@host/"), so
// it can be shown; a URL without a password comes back as it is.
std::string RedactUrl(std::string_view url);

}  // namespace orvo::encoding
