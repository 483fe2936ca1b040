// libcurl is opened on the first transfer (see lazy_libcurl.cc).
#pragma once

namespace orvo::curl {

// Opens and initialises libcurl now, on the calling thread, when it is not yet: its TLS library
// keeps per-thread state from its initialisation that a short-lived worker thread would leak.
// A failure is left for the first transfer to report.
void Preload();

}  // namespace orvo::curl
