// The pages the sign-in callback shows in the browser: self-contained HTML, no script, nothing
// fetched from elsewhere.
#pragma once

#include <string_view>

namespace orvo::auth {

std::string_view SuccessPage();
std::string_view FailurePage();

}  // namespace orvo::auth
