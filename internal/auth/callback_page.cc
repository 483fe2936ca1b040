/*
 * Holds the fixed HTML shown in the browser when the sign-in callback arrives. The success page is
 * one compile-time string. The failure page is built once from it by text substitution, so both
 * pages share one layout. An edit to the success text must keep the substituted phrases word for
 * word, or the failure page quietly keeps the success wording.
 */
#include "internal/auth/callback_page.h"

#include <string>
#include <utility>

namespace orvo::auth {
namespace {

// A raw string literal, so SuccessPage can return a view of it that stays valid for the whole
// program.
constexpr std::string_view kSuccess = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Authentication Successful</title>
<style>
  body {
    margin: 0;
    min-height: 100vh;
    display: flex;
    align-items: center;
    justify-content: center;
    background: #f3f4f6;
    font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, Helvetica, Arial, sans-serif;
    color: #111827;
    -webkit-font-smoothing: antialiased;
  }
  .card {
    background: #ffffff;
    border-radius: 12px;
    box-shadow: 0 4px 24px rgba(0, 0, 0, 0.08);
    padding: 48px 56px;
    text-align: center;
    max-width: 420px;
    border: 1px solid #e5e7eb;
    box-sizing: border-box;
    margin: 16px;
  }
  .check {
    width: 72px;
    height: 72px;
    margin: 0 auto 24px;
    border-radius: 50%;
    background: #22c55e;
    color: #ffffff;
    font-size: 40px;
    line-height: 72px;
    font-weight: bold;
    user-select: none;
  }
  h1 {
    margin: 0 0 12px;
    font-size: 24px;
    font-weight: 600;
    letter-spacing: -0.01em;
  }
  p {
    margin: 0;
    color: #4b5563;
    font-size: 16px;
    line-height: 1.5;
  }
</style>
</head>
<body>
<div class="card">
  <div class="check">&#10003;</div>
  <h1>Authentication Successful</h1>
  <p>You may now close this tab and return to your terminal.</p>
</div>
</body>
</html>
)html";

}  // namespace

std::string_view SuccessPage() { return kSuccess; }
// The success page's layout and style, with the failure's mark, colour and words.
std::string_view FailurePage() {
  // Built on the first call only. A function-local static is initialised once even with concurrent
  // callers, and the returned view stays valid because the string lives until exit.
  static const std::string page = [] {
    std::string text(kSuccess);
    // The pairs are applied in order, each replacing every occurrence. Renaming "check" changes
    // both the CSS selector and the class attribute, so the cross keeps the circle's styling.
    const std::pair<std::string_view, std::string_view> changes[] = {
        {"Authentication Successful", "Authentication Failed"},
        {"check", "cross"},
        {"#22c55e", "#ef4444"},
        {"&#10003;", "&#10007;"},
        {"You may now close this tab and return to your terminal.",
         "The sign-in was not completed. Return to your terminal for details."},
    };
    for (const auto& [from, to] : changes) {
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        // Searching on after the inserted text, not inside it, stops a replacement that contains
        // its own pattern from being matched again and looping forever.
        at += to.size();
      }
    }
    return text;
  }();
  return page;
}

}  // namespace orvo::auth
