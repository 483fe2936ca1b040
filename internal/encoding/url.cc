#include "internal/encoding/url.h"

#include "internal/ascii.h"

namespace orvo::encoding {
namespace {

struct Authority {
  size_t begin = std::string_view::npos;  // after "://"
  size_t end = std::string_view::npos;    // at the first "/", "?" or "#" after it, or the end
};

Authority FindAuthority(std::string_view url) {
  size_t separator = url.find("://");
  if (separator == std::string_view::npos) return {};
  size_t begin = separator + 3;
  size_t end = url.find_first_of("/?#", begin);
  return {begin, end == std::string_view::npos ? url.size() : end};
}

}  // namespace

std::string UrlScheme(std::string_view url) {
  size_t separator = url.find("://");
  if (separator == std::string_view::npos) return "";
  return AsciiLower(url.substr(0, separator));
}

std::string UrlHost(std::string_view url) {
  Authority authority = FindAuthority(url);
  if (authority.begin == std::string_view::npos) return "";
  std::string_view host = url.substr(authority.begin, authority.end - authority.begin);
  if (size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  if (host.starts_with('[')) {
    size_t close = host.find(']');
    return std::string(host.substr(1, close == std::string_view::npos ? close : close - 1));
  }
  return std::string(host.substr(0, host.find(':')));
}

std::string RedactUrl(std::string_view url) {
  Authority authority = FindAuthority(url);
  if (authority.begin == std::string_view::npos) return std::string(url);
  std::string_view host = url.substr(authority.begin, authority.end - authority.begin);
  size_t at = host.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  size_t colon = host.substr(0, at).find(':');
  if (colon == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, authority.begin + colon + 1)) + "xxxxx" +
         std::string(url.substr(authority.begin + at));
}

}  // namespace orvo::encoding
