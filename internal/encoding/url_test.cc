#include "internal/encoding/url.h"

#include <gtest/gtest.h>

namespace orvo::encoding {
namespace {

TEST(Url, PartsAndRedaction) {
  struct Case {
    std::string url;
    std::string scheme;
    std::string host;
    std::string redacted;
  };
  const Case cases[] = {
      {"https://signin.example/oauth2/token", "https", "signin.example",
       "https://signin.example/oauth2/token"},
      {"http://user:pass@host/", "http", "host", "http://user:xxxxx@host/"},
      {"HTTP://user:p%40ss:w@host:8080/t?x=1", "http", "host", "HTTP://user:xxxxx@host:8080/t?x=1"},
      {"http://a:b@c@host/", "http", "host", "http://a:xxxxx@host/"},
      {"http://user@host/", "http", "host", "http://user@host/"},
      {"http://:secret@host", "http", "host", "http://:xxxxx@host"},
      {"http://u:s@[::1]:9/t", "http", "::1", "http://u:xxxxx@[::1]:9/t"},
      {"http://127.0.0.1:5/t?next=a:b@c", "http", "127.0.0.1", "http://127.0.0.1:5/t?next=a:b@c"},
      {"not a url", "", "", "not a url"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UrlScheme(c.url), c.scheme) << c.url;
    EXPECT_EQ(UrlHost(c.url), c.host) << c.url;
    EXPECT_EQ(RedactUrl(c.url), c.redacted) << c.url;
  }
}

}  // namespace
}  // namespace orvo::encoding
