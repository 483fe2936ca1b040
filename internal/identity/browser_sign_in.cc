#include "internal/identity/browser_sign_in.h"

#include "internal/auth/oauth.h"

namespace orvo::identity {

BrowserSignIn NewBrowserSignIn(std::ostream& out) {
  std::shared_ptr<auth::OAuth> oauth = auth::OAuth::New(out);
  return BrowserSignIn{[oauth] { return oauth->Stored().id_token; },
                       // A new sign-in always carries a string "id_token"; the sign-in checks that.
                       [oauth](std::stop_token stop) {
                         return oauth->ReAuthenticate(stop).answer["id_token"].get<std::string>();
                       }};
}

}  // namespace orvo::identity
