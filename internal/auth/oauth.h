// The browser sign-in: the authorisation-code flow with PKCE through the system browser and a
// loopback callback, the refresh with the stored refresh token, and the token state file.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "internal/auth/auth.h"
#include "internal/auth/state_file.h"
#include "internal/auth/token_endpoint.h"

namespace orvo::auth {

class OAuth : public Auth {
 public:
  static constexpr int kCallbackPort = 15676;
  static constexpr const char* kRedirectUri = "http://localhost:15676";

  struct Options {
    std::ostream* out = nullptr;       // where the flow prints its lines
    std::filesystem::path state_file;  // absolute path of the token state file
    std::string client_id;             // the tool's public client at the sign-in domain
    std::string origin;                // the sign-in domain, such as "https://signin.example"
    Clock clock = SystemNow;
    std::function<void(const std::string& url)> open_browser;  // default: xdg-open
  };

  // The sign-in of this process: the state file in the XDG state directory, the client id and
  // origin from the built-in settings. Throws orvo::Error ("xdg state file: %w", "create empty
  // config: %w", "read config: %w" with a StateFileError inside).
  static std::shared_ptr<OAuth> New(std::ostream& out);
  // The state file's path in the XDG state directory, its directories created. Throws
  // orvo::Error ("xdg state file: %w").
  static std::filesystem::path DefaultStateFile();
  // Reads the state file, or writes it with the defaults when it does not exist. Throws as New.
  explicit OAuth(Options options);

  void Clear() override;
  bool IsAuthenticated() override;
  Token ReAuthenticate(std::stop_token stop) override;
  // The stored token when valid, else one from the refresh token, else a browser sign-in. The
  // source refreshes an expired token with the refresh grant and stores what it gets, so a
  // rotated refresh token survives; all sources of this object share one refresh.
  std::shared_ptr<auth::TokenSource> TokenSource() override;

  // The values as stored by this object (read from the file, overlaid by what it stored since).
  StoredToken Stored() const;
  const std::filesystem::path& state_file() const { return store_->path; }
  // The authorisation URL for a sign-in with `state` and the PKCE `code_challenge`.
  std::string AuthCodeUrl(const std::string& state, const std::string& code_challenge) const;

 private:
  // The registry of the state file, shared with the token sources, which store from any thread.
  struct Store {
    std::filesystem::path path;
    std::mutex mutex;
    StoredToken values;
  };

  void WriteTokenToConfig(const Token& token);
  static void WriteToken(Store& store, const Token& token);

  std::ostream& out_;
  std::shared_ptr<Store> store_;
  std::string client_id_;
  std::string auth_url_;
  TokenEndpoint endpoint_;
  Clock clock_;
  std::function<void(const std::string&)> open_browser_;
};

}  // namespace orvo::auth
