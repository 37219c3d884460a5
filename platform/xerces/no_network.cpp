// The XML library comes with a network accessor for fetching external
// documents. The gateway parses one request from memory and must never
// fetch anything, so when the library is linked in statically its network
// entry points resolve to these, which refuse every call: no external
// entity or DTD can be loaded even by mistake, and the process does not
// load a network client library with its dependencies at every start.
#include <cstddef>

extern "C" {

// Return codes of the refused calls: "failed to initialise".
static const int kRefused = 2;

int curl_global_init(long) { return kRefused; }
void curl_global_cleanup(void) {}
void* curl_easy_init(void) { return nullptr; }
void curl_easy_cleanup(void*) {}
int curl_easy_setopt(void*, int, ...) { return kRefused; }
int curl_easy_getinfo(void*, int, ...) { return kRefused; }
void* curl_multi_init(void) { return nullptr; }
int curl_multi_cleanup(void*) { return kRefused; }
int curl_multi_add_handle(void*, void*) { return kRefused; }
int curl_multi_remove_handle(void*, void*) { return kRefused; }
int curl_multi_perform(void*, int* running) {
  if (running != nullptr) *running = 0;
  return kRefused;
}
int curl_multi_fdset(void*, void*, void*, void*, int* max) {
  if (max != nullptr) *max = -1;
  return kRefused;
}
int curl_multi_timeout(void*, long* timeout) {
  if (timeout != nullptr) *timeout = -1;
  return kRefused;
}
void* curl_multi_info_read(void*, int* left) {
  if (left != nullptr) *left = 0;
  return nullptr;
}
void* curl_slist_append(void*, const char*) { return nullptr; }
void curl_slist_free_all(void*) {}

}  // extern "C"
