#include "internal/auth/callback_page.h"

namespace orvo::auth {
namespace {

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

constexpr std::string_view kFailure = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Authentication Failed</title>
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
  }
  .card {
    background: #ffffff;
    border-radius: 12px;
    box-shadow: 0 4px 24px rgba(0, 0, 0, 0.08);
    padding: 48px 56px;
    text-align: center;
    max-width: 420px;
  }
  .cross {
    width: 72px;
    height: 72px;
    margin: 0 auto 24px;
    border-radius: 50%;
    background: #ef4444;
    color: #ffffff;
    font-size: 40px;
    line-height: 72px;
    font-weight: bold;
  }
  h1 {
    margin: 0 0 12px;
    font-size: 24px;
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
  <div class="cross">&#10007;</div>
  <h1>Authentication Failed</h1>
  <p>The sign-in was not completed. Return to your terminal for details.</p>
</div>
</body>
</html>
)html";

}  // namespace

std::string_view SuccessPage() { return kSuccess; }
std::string_view FailurePage() { return kFailure; }

}  // namespace orvo::auth
