// Opens the user's browser on a local web page once it answers.
#pragma once

#include <stop_token>
#include <string>

namespace orvo::command::localshell {

// GETs `url` once a second until it answers 200 or `stop`, then starts "xdg-open" on it without
// waiting. Failures only mean that no browser opens.
void OpenBrowserWhenReady(std::stop_token stop, const std::string& url);

}  // namespace orvo::command::localshell
