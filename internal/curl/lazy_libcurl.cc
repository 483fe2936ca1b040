// The libcurl functions the tool calls, defined here and forwarded to libcurl.so.4, which is
// opened and initialised on the first call. The process links no libcurl of its own.
#include "internal/curl/lazy_libcurl.h"

#define CURL_DISABLE_TYPECHECK  // the checking macros would rename the definitions below
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <mutex>
#include <optional>
#include <string>

#include "internal/error.h"

namespace {

constexpr const char* kLibrary = "libcurl.so.4";

// Nothing links libcurl, so a system without it learns so only here: say what to install.
[[noreturn]] void FailToLoad(const std::string& why) {
  throw orvo::Error("load libcurl: " + why + ": install libcurl4");
}

struct Functions {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  void (*easy_cleanup)(CURL*);
  const char* (*easy_strerror)(CURLcode);
  void (*free)(void*);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  CURLU* (*url)();
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
  CURLUcode (*url_get)(CURLU*, CURLUPart, char**, unsigned int);
  void (*url_cleanup)(CURLU*);
};

template <typename F>
void Resolve(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(library, name));
  if (function == nullptr) FailToLoad(std::string(kLibrary) + " has no " + name);
}

Functions Load() {
  // Local: its symbols, and those of the TLS library it brings, stay out of the process's scope.
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) FailToLoad(dlerror());  // the loader's text names the library
  Functions f{};
  Resolve(library, "curl_global_init", f.global_init);
  Resolve(library, "curl_easy_init", f.easy_init);
  Resolve(library, "curl_easy_setopt", f.easy_setopt);
  Resolve(library, "curl_easy_perform", f.easy_perform);
  Resolve(library, "curl_easy_getinfo", f.easy_getinfo);
  Resolve(library, "curl_easy_cleanup", f.easy_cleanup);
  Resolve(library, "curl_easy_strerror", f.easy_strerror);
  Resolve(library, "curl_free", f.free);
  Resolve(library, "curl_slist_append", f.slist_append);
  Resolve(library, "curl_slist_free_all", f.slist_free_all);
  Resolve(library, "curl_url", f.url);
  Resolve(library, "curl_url_set", f.url_set);
  Resolve(library, "curl_url_get", f.url_get);
  Resolve(library, "curl_url_cleanup", f.url_cleanup);
  if (f.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    FailToLoad(std::string(kLibrary) + " failed to initialise");
  }
  return f;  // never closed: handles it made live until exit
}

// Throws orvo::Error when the library cannot be opened; a later call tries again. Not
// std::call_once: an exception out of it aborts a program linked with -static-libgcc, as orvo is.
const Functions& Curl() {
  static std::mutex mutex;
  static std::optional<Functions> functions;
  std::lock_guard lock(mutex);
  if (!functions) functions = Load();
  return *functions;
}

}  // namespace

namespace orvo::curl {

void Preload() {
  try {
    Curl();
  } catch (...) {
    // The first transfer reports it.
  }
}

}  // namespace orvo::curl

extern "C" {

CURL* curl_easy_init() { return Curl().easy_init(); }

// The argument's type follows from the option's number range.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  va_list args;
  va_start(args, option);
  CURLcode code;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    code = Curl().easy_setopt(curl, option, va_arg(args, long));
  } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
    code = Curl().easy_setopt(curl, option, va_arg(args, curl_off_t));
  } else {
    code = Curl().easy_setopt(curl, option, va_arg(args, void*));
  }
  va_end(args);
  return code;
}

CURLcode curl_easy_perform(CURL* curl) { return Curl().easy_perform(curl); }

// Every information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  va_list args;
  va_start(args, info);
  CURLcode code = Curl().easy_getinfo(curl, info, va_arg(args, void*));
  va_end(args);
  return code;
}

void curl_easy_cleanup(CURL* curl) { Curl().easy_cleanup(curl); }

const char* curl_easy_strerror(CURLcode code) { return Curl().easy_strerror(code); }

void curl_free(void* pointer) { Curl().free(pointer); }

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  return Curl().slist_append(list, text);
}

void curl_slist_free_all(curl_slist* list) { Curl().slist_free_all(list); }

CURLU* curl_url() { return Curl().url(); }

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* content, unsigned int flags) {
  return Curl().url_set(url, part, content, flags);
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** content, unsigned int flags) {
  return Curl().url_get(url, part, content, flags);
}

void curl_url_cleanup(CURLU* url) { Curl().url_cleanup(url); }

}  // extern "C"
