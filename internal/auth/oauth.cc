/*
 * Runs the browser sign-in and keeps the token state file. The constructor loads the file into a
 * shared Store, or writes the defaults when the file is absent. ReAuthenticate prints and opens
 * the authorisation URL and waits on a loopback CallbackServer for the redirect. It then exchanges
 * the code with the PKCE verifier and saves the token. TokenSource picks a starting token and
 * hands ReuseTokenSource a fetch closure that works under the Store's mutex, so every source of
 * one object sees the latest stored token and rotated refresh token.
 */
#include "internal/auth/oauth.h"

#include "internal/auth/callback_server.h"
#include "internal/auth/form_post.h"
#include "internal/auth/pkce.h"
#include "internal/log/log.h"
#include "internal/output/colored_line.h"
#include "internal/process/browser.h"
#include "internal/process_env.h"
#include "internal/registry.h"

namespace orvo::auth {
namespace {

// Printable ASCII only: the sign-in domain's error reaches the terminal.
std::string Printable(const std::string& text) {
  std::string out;
  // Each byte outside 0x20..0x7e becomes '?', including every byte of a multi-byte UTF-8
  // character; for example "a\tb" gives "a?b".
  for (unsigned char c : text) out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  return out;
}

}  // namespace

std::filesystem::path OAuth::DefaultStateFile() {
  // Failures come out under this label, giving the "xdg state file: %w" form the header promises.
  return Step("xdg state file", [] { return StateFilePath(ProcessEnv); });
}

std::shared_ptr<OAuth> OAuth::New(std::ostream& out) {
  Options options;
  options.out = &out;
  options.state_file = DefaultStateFile();
  options.client_id = Registry::Global().Setting("oauth-client-id");
  options.origin = Registry::Global().Setting("signin-origin");
  return std::make_shared<OAuth>(std::move(options));
}

// options.out must be non-null and must outlive this object, since out_ keeps a reference to it;
// an empty open_browser falls back to process::OpenBrowser.
OAuth::OAuth(Options options)
    : out_(*options.out),
      store_(std::make_shared<Store>()),
      client_id_(options.client_id),
      auth_url_(options.origin + "/oauth2/authorize"),
      endpoint_(options.origin + "/oauth2/token", options.client_id, "", options.clock),
      clock_(options.clock),
      open_browser_(options.open_browser ? options.open_browser : process::OpenBrowser) {
  store_->path = options.state_file;
  const bool exists = Step("read config", [this] {
    std::error_code error;
    // The error_code form tells an absent file apart from one that cannot be examined; the second
    // case throws a StateFileError instead of being taken as missing.
    const bool found = std::filesystem::exists(store_->path, error);
    if (error) throw StateFileError(store_->path, "cannot examine: " + error.message());
    return found;
  });
  if (!exists) {
    // A new file is written from default-constructed values, so the in-memory values stay at those
    // defaults and nothing is read back.
    Step("create empty config", [this] { WriteStateFile(store_->path, store_->values); });
    return;
  }
  store_->values = Step("read config", [this] { return ReadStateFile(store_->path); });
}

StoredToken OAuth::Stored() const {
  // Returns a copy under the mutex, because token sources may write the values from other threads.
  std::lock_guard lock(store_->mutex);
  return store_->values;
}

// Only the file is removed; store_->values stays, so IsAuthenticated can still be true afterwards.
void OAuth::Clear() { RemoveStateFile(store_->path); }

bool OAuth::IsAuthenticated() { return Stored().ToToken().Valid(clock_()); }

std::string OAuth::AuthCodeUrl(const std::string& state, const std::string& code_challenge) const {
  // Sorted by key, as url.Values encodes them.
  Form query = {{"access_type", "offline"},
                {"client_id", client_id_},
                {"code_challenge", code_challenge},
                {"code_challenge_method", "S256"},
                {"redirect_uri", kRedirectUri},
                {"response_type", "code"},
                {"scope", "openid"},
                {"state", state}};
  // Appends with '&' when the authorise URL already holds a '?', so a query carried in the origin
  // is kept.
  return auth_url_ + (auth_url_.find('?') == std::string::npos ? "?" : "&") + EncodeForm(query);
}

Token OAuth::ReAuthenticate(std::stop_token stop) {
  const std::string state = RandomUrlSafe(32);
  // The verifier stays in this frame for the exchange; only its challenge leaves in the URL, and
  // the same state goes both into the URL and to the callback server.
  const Pkce pkce = MakePkce();
  const std::string url = AuthCodeUrl(state, pkce.challenge);
  out_ << "\n"
       << output::Colored(output::kBlue, "Visit the URL for the auth dialog:") << "\n"
       << url << "\n\n";
  out_.flush();

  // The server is built before the browser opens, so something already listens when the redirect
  // comes. If the port is taken, construction throws and the browser is never opened.
  CallbackServer server(state, kCallbackPort);
  try {
    // A browser that fails to start is not fatal: the URL is already printed, and Wait keeps
    // listening while the user opens it by hand.
    open_browser_(url);
  } catch (const std::exception& error) {
    log::Debug("opening the browser failed", {{"error", error.what()}});
    output::ColoredLine(out_, output::kYellow, "can't open default browser");
    out_.flush();
  }
  CallbackServer::Outcome outcome = server.Wait(stop);
  // A stop request becomes "context canceled", and an error redirect becomes a message from its
  // sanitised error and description; only kCode goes on to the exchange.
  switch (outcome.kind) {
    case CallbackServer::Outcome::Kind::kStopped:
      throw Error("context canceled");
    case CallbackServer::Outcome::Kind::kError: {
      std::string text = "authorization failed: " + Printable(outcome.error);
      if (!outcome.description.empty()) text += ": " + Printable(outcome.description);
      throw Error(text);
    }
    case CallbackServer::Outcome::Kind::kCode:
      break;
  }
  // A failure unwinds past the server, which shuts it down.
  Token token = Step("authentication failed",
                     [&] { return endpoint_.Exchange(outcome.code, kRedirectUri, pkce.verifier); });
  output::ColoredLine(out_, output::kGreen, "Authentication successful.");
  out_.flush();
  // The token is returned only after the save succeeds; a failed write throws under this label
  // even though the sign-in worked.
  Step("write token to config", [&] { WriteTokenToConfig(token); });
  return token;
}

void OAuth::WriteToken(Store& store, const Token& token) {
  store.values.SetFrom(token);
  store.values.id_token = token.IdToken();
  WriteStateFile(store.path, store.values);
}

void OAuth::WriteTokenToConfig(const Token& token) {
  std::lock_guard lock(store_->mutex);
  WriteToken(*store_, token);
}

// The starting token comes from the first of three steps that yields a valid token: the stored
// one, a refresh with the stored refresh token, then a blocking browser sign-in. Refresh and save
// failures are printed; only the browser step throws.
std::shared_ptr<auth::TokenSource> OAuth::TokenSource() {
  std::optional<Token> token = Stored().ToToken();
  if (!token->Valid(clock_())) {
    std::string refresh_token = token->refresh_token;
    // Resetting means a thrown refresh leaves no token and forces the browser step below; an
    // invalid refresh answer is kept, but it fails the same check.
    token.reset();
    if (!refresh_token.empty()) {
      try {
        Token fresh = endpoint_.Refresh(refresh_token);
        token = fresh;
        // Only a valid answer is saved; a failed save, such as one for an answer without an id
        // token, is printed and the fresh token is still used.
        if (fresh.Valid(clock_())) {
          try {
            WriteTokenToConfig(fresh);
          } catch (const std::exception& error) {
            out_ << "saving access token failed: " << error.what() << "\n";
          }
        }
      } catch (const std::exception& error) {
        out_ << "Authentication with refresh token failed: " << error.what() << "\n";
      }
      out_.flush();
    }
    if (!token || !token->Valid(clock_())) {
      token =
          Step("re-authentication failed", [this] { return ReAuthenticate(std::stop_token()); });
    }
  }

  // The store is the one place of the current token: a source that finds a newer valid token
  // there (another source refreshed) takes it instead of spending the refresh token again.
  std::shared_ptr<Store> store = store_;
  // Copies of the endpoint and clock and a shared pointer to the Store keep the closure usable
  // after this OAuth object is gone.
  TokenEndpoint endpoint = endpoint_;
  Clock clock = clock_;
  // A valid stored token is returned only when it differs from the held one, meaning another
  // source has already refreshed. The stored refresh token wins over the held one because it
  // carries the latest rotation. Holding the lock through the refresh makes concurrent callers
  // wait for the first refresh and then take its result.
  auto fetch = [store, endpoint, clock](const std::optional<Token>& held) {
    std::lock_guard lock(store->mutex);
    Token stored = store->values.ToToken();
    if (stored.Valid(clock()) && (!held || stored.access_token != held->access_token)) {
      return stored;
    }
    std::string refresh_token = !store->values.refresh_token.empty() ? store->values.refresh_token
                                : held                               ? held->refresh_token
                                                                     : "";
    if (refresh_token.empty()) throw Error("oauth2: token expired and refresh token is not set");
    Token fresh = endpoint.Refresh(refresh_token);
    try {
      // A failed save is only logged; the caller still gets the fresh token.
      WriteToken(*store, fresh);
    } catch (const std::exception& error) {
      log::Debug("saving the refreshed token failed", {{"error", error.what()}});
    }
    return fresh;
  };
  return std::make_shared<ReuseTokenSource>(std::move(token), std::move(fetch), clock_);
}

}  // namespace orvo::auth
