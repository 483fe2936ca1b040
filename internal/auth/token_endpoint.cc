#include "internal/auth/token_endpoint.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "internal/auth/endpoint.h"
#include "internal/encoding/base64.h"
#include "internal/encoding/json.h"
#include "internal/encoding/quote.h"
#include "internal/encoding/url.h"
#include "internal/error.h"

namespace orvo::auth {
namespace {

// What each token URL accepted, for the rest of the process.
class AuthStyleCache {
 public:
  AuthStyle Get(const std::string& url) {
    std::lock_guard lock(mutex_);
    auto it = styles_.find(url);
    return it == styles_.end() ? AuthStyle::kUnknown : it->second;
  }
  void Set(const std::string& url, AuthStyle style) {
    std::lock_guard lock(mutex_);
    styles_[url] = style;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, AuthStyle> styles_;
};

AuthStyleCache& Styles() {
  static AuthStyleCache cache;
  return cache;
}

// expires_in as a number of seconds; some endpoints send it as a string.
double ExpiresIn(const nlohmann::json& object) {
  auto it = object.find("expires_in");
  if (it == object.end()) return 0;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) {
    try {
      return std::stod(it->get<std::string>());
    } catch (const std::exception&) {
      return 0;
    }
  }
  return 0;
}

// Far enough ahead never to matter, near enough that the expiry, stored as nanoseconds since the
// epoch, cannot overflow.
constexpr std::chrono::seconds kMaxExpiresIn{100LL * 365 * 24 * 3600};

// `now` plus `seconds` (at least 1), clamped to kMaxExpiresIn and to the clock's range.
Time ExpiryAfter(Time now, double seconds) {
  std::chrono::seconds ahead = kMaxExpiresIn;
  if (seconds < static_cast<double>(kMaxExpiresIn.count())) {
    ahead = std::chrono::seconds(static_cast<int64_t>(seconds));
  }
  const auto room = std::chrono::duration_cast<std::chrono::seconds>(Time::max() - now);
  return now + std::min(ahead, room);
}

// RFC 6749 appendix A: a token is %x20-7E. Nothing else would survive the state file as given,
// nor go into a request's authorization header.
void CheckTokenCharacters(const nlohmann::json& body) {
  struct Named {
    const char* key;
    const char* article;
  };
  for (const Named named :
       {Named{"access_token", "an"}, Named{"refresh_token", "a"}, Named{"id_token", "an"}}) {
    const std::string value = encoding::JsonString(body, named.key);
    if (!std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c <= 0x7e; })) {
      throw Error(std::string("oauth2: server response has ") + named.article + " " + named.key +
                  " with characters outside printable ASCII");
    }
  }
}

[[noreturn]] void ThrowRefusal(const HttpAnswer& answer, const nlohmann::json& body) {
  std::string code = encoding::JsonString(body, "error");
  if (code.empty()) {
    std::string status = std::to_string(answer.status);
    if (!answer.reason.empty()) status += " " + answer.reason;
    throw Error("oauth2: cannot fetch token: " + status);
  }
  std::string text = "oauth2: " + encoding::Quote(code);
  for (const char* key : {"error_description", "error_uri"}) {
    if (std::string value = encoding::JsonString(body, key); !value.empty())
      text += " " + encoding::Quote(value);
  }
  throw Error(text);
}

}  // namespace

Token ParseTokenAnswer(const HttpAnswer& answer, Time now) {
  // Parse errors are not passed on: they quote the answer, which may hold a token.
  nlohmann::json body = encoding::ParseJson(answer.body);
  bool ok = answer.status >= 200 && answer.status < 300;
  if (!ok || !encoding::JsonString(body, "error").empty()) ThrowRefusal(answer, body);
  if (!body.is_object()) throw Error("oauth2: cannot parse the token endpoint's answer");
  CheckTokenCharacters(body);
  Token token;
  token.access_token = encoding::JsonString(body, "access_token");
  if (token.access_token.empty()) throw Error("oauth2: server response missing access_token");
  token.token_type = encoding::JsonString(body, "token_type");
  token.refresh_token = encoding::JsonString(body, "refresh_token");
  if (double seconds = ExpiresIn(body); std::isfinite(seconds) && seconds >= 1) {
    token.expiry = ExpiryAfter(now, seconds);
  }
  token.answer = std::make_shared<const nlohmann::json>(std::move(body));
  return token;
}

TokenEndpoint::TokenEndpoint(std::string url, std::string client_id, std::string client_secret,
                             Clock clock, PostLimits limits)
    : url_(std::move(url)),
      client_id_(std::move(client_id)),
      client_secret_(std::move(client_secret)),
      clock_(std::move(clock)),
      limits_(limits) {}

HttpAnswer TokenEndpoint::Post(const Form& grant, AuthStyle style) const {
  // The form carries the client secret, a code or a refresh token: plain text only on loopback.
  if (encoding::UrlScheme(url_) == "http" && !IsLoopbackHost(encoding::UrlHost(url_))) {
    throw Error("refusing plain http to the token URL \"" + encoding::RedactUrl(url_) +
                "\": use https (plain http is for loopback hosts only)");
  }
  Form form = grant;
  std::string authorization;
  if (style == AuthStyle::kHeader) {
    authorization = "Basic " + encoding::Base64Encode(QueryEscape(client_id_) + ":" +
                                                      QueryEscape(client_secret_));
  } else {
    form.emplace_back("client_id", client_id_);
    if (!client_secret_.empty()) form.emplace_back("client_secret", client_secret_);
  }
  return PostForm(url_, form, authorization, limits_);
}

Token TokenEndpoint::Request(const Form& grant) const {
  AuthStyle style = Styles().Get(url_);
  if (style != AuthStyle::kUnknown) return ParseTokenAnswer(Post(grant, style), clock_());
  // A transport failure ends here: only a refusal of the header is tried again.
  HttpAnswer answer = Post(grant, AuthStyle::kHeader);
  Token token;
  try {
    token = ParseTokenAnswer(answer, clock_());
    style = AuthStyle::kHeader;
  } catch (const Error&) {
    // Refused with the header: some endpoints want the credentials in the form.
    token = ParseTokenAnswer(Post(grant, AuthStyle::kParams), clock_());
    style = AuthStyle::kParams;
  }
  Styles().Set(url_, style);
  return token;
}

Token TokenEndpoint::Exchange(const std::string& code, const std::string& redirect_uri,
                              const std::string& code_verifier) const {
  return Request({{"grant_type", "authorization_code"},
                  {"code", code},
                  {"redirect_uri", redirect_uri},
                  {"code_verifier", code_verifier}});
}

Token TokenEndpoint::Refresh(const std::string& refresh_token) const {
  Token token = Request({{"grant_type", "refresh_token"}, {"refresh_token", refresh_token}});
  if (token.refresh_token.empty()) token.refresh_token = refresh_token;
  return token;
}

Token TokenEndpoint::ClientCredentials() const {
  return Request({{"grant_type", "client_credentials"}});
}

}  // namespace orvo::auth
