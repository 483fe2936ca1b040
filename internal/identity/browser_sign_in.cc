#include "internal/identity/browser_sign_in.h"

#include "internal/auth/oauth.h"
#include "internal/error.h"

namespace orvo::identity {

BrowserSignIn NewBrowserSignIn(std::ostream& out) {
  std::shared_ptr<auth::OAuth> oauth = auth::OAuth::New(out);
  return BrowserSignIn{[oauth] { return oauth->Stored().id_token; },
                       [oauth](std::stop_token stop) {
                         // The sign-in stores only an answer with a string "id_token".
                         const nlohmann::json answer = oauth->ReAuthenticate(stop).answer;
                         auto id_token = answer.find("id_token");
                         if (id_token == answer.end() || !id_token->is_string()) {
                           throw Error("id token is not a string");
                         }
                         return id_token->get<std::string>();
                       }};
}

}  // namespace orvo::identity
