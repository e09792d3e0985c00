// libcurl is loaded on first use, not at start: it brings some thirty shared libraries (TLS,
// Kerberos, LDAP, SSH, IDN and more) that cost every start tens of milliseconds, while only the
// hand-off to another instance and the web link previews ever make a request. The functions below
// stand in for the libcurl functions the program calls, with the same names and signatures, and
// pass each call on. Without the library each answers as libcurl does for a failed set-up.
#define CURL_DISABLE_TYPECHECK  // the type-checking macros would stand in for the definitions below
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <mutex>

namespace {

struct Curl {
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  decltype(&curl_url) url = nullptr;
  decltype(&curl_url_cleanup) url_cleanup = nullptr;
  decltype(&curl_url_set) url_set = nullptr;
  decltype(&curl_url_get) url_get = nullptr;
  decltype(&curl_free) free = nullptr;
};

template <class Function>
bool bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

// All functions or none: a library that lacks one is not used at all.
Curl load() {
  void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return {};
  Curl curl;
  const bool complete =
      bind(library, "curl_easy_init", curl.easy_init) && bind(library, "curl_easy_cleanup", curl.easy_cleanup) &&
      bind(library, "curl_easy_setopt", curl.easy_setopt) && bind(library, "curl_easy_perform", curl.easy_perform) &&
      bind(library, "curl_easy_getinfo", curl.easy_getinfo) && bind(library, "curl_slist_append", curl.slist_append) &&
      bind(library, "curl_slist_free_all", curl.slist_free_all) && bind(library, "curl_url", curl.url) &&
      bind(library, "curl_url_cleanup", curl.url_cleanup) && bind(library, "curl_url_set", curl.url_set) &&
      bind(library, "curl_url_get", curl.url_get) && bind(library, "curl_free", curl.free);
  return complete ? curl : Curl{};
}

const Curl& curl() {
  static const Curl loaded = load();
  return loaded;
}

}  // namespace

extern "C" {

CURL* curl_easy_init() { return curl().easy_init ? curl().easy_init() : nullptr; }

void curl_easy_cleanup(CURL* handle) {
  if (curl().easy_cleanup) curl().easy_cleanup(handle);
}

// libcurl reads the one argument after the option by the option's type, which its number encodes.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  if (!curl().easy_setopt) return CURLE_FAILED_INIT;
  va_list arguments;
  va_start(arguments, option);
  CURLcode code;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    code = curl().easy_setopt(handle, option, va_arg(arguments, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    code = curl().easy_setopt(handle, option, va_arg(arguments, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    code = curl().easy_setopt(handle, option, va_arg(arguments, void (*)()));
  } else if (option < CURLOPTTYPE_BLOB) {
    code = curl().easy_setopt(handle, option, va_arg(arguments, curl_off_t));
  } else {
    code = curl().easy_setopt(handle, option, va_arg(arguments, void*));
  }
  va_end(arguments);
  return code;
}

CURLcode curl_easy_perform(CURL* handle) { return curl().easy_perform ? curl().easy_perform(handle) : CURLE_FAILED_INIT; }

// Every kind of information is answered through a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  if (!curl().easy_getinfo) return CURLE_FAILED_INIT;
  va_list arguments;
  va_start(arguments, info);
  void* answer = va_arg(arguments, void*);
  va_end(arguments);
  return curl().easy_getinfo(handle, info, answer);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  return curl().slist_append ? curl().slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (curl().slist_free_all) curl().slist_free_all(list);
}

CURLU* curl_url() { return curl().url ? curl().url() : nullptr; }

void curl_url_cleanup(CURLU* handle) {
  if (curl().url_cleanup) curl().url_cleanup(handle);
}

CURLUcode curl_url_set(CURLU* handle, CURLUPart part, const char* content, unsigned int flags) {
  return curl().url_set ? curl().url_set(handle, part, content, flags) : CURLUE_BAD_HANDLE;
}

CURLUcode curl_url_get(CURLU* handle, CURLUPart part, char** content, unsigned int flags) {
  return curl().url_get ? curl().url_get(handle, part, content, flags) : CURLUE_BAD_HANDLE;
}

void curl_free(void* pointer) {
  if (curl().free) curl().free(pointer);
}

}  // extern "C"
