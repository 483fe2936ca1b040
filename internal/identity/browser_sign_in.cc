#include "internal/identity/browser_sign_in.h"

#include "internal/auth/oauth.h"

namespace orvo::identity {

BrowserSignIn NewBrowserSignIn(std::ostream& out) {
  std::shared_ptr<auth::OAuth> oauth = auth::OAuth::New(out);
  return BrowserSignIn{
      [oauth] { return oauth->Stored().id_token; },
      // The sign-in stores only an answer with a string "id_token".
      [oauth](std::stop_token stop) { return oauth->ReAuthenticate(stop).IdToken(); }};
}

}  // namespace orvo::identity
