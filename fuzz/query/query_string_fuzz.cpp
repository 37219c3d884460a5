// Feeds arbitrary bytes to the query-string and multipart parsers and
// rebuilds what they found.
#include <cstddef>
#include <cstdint>
#include <string>

#include "text/query_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  CQueryString q = ParseQueryString(text);
  CQueryString lower = ParseQueryStringLowerNames(text);
  CNameValueList list = ParseQueryStringToList(text);
  // The list is expected to keep every parsed pair, so it must hold at least as many entries as
  // the map.
  if (list.Size() < q.Size()) __builtin_trap();
  (void)BuildQueryString(q, false);
  (void)BuildQueryString(lower, false);
  CQueryString parts;
  ParseMultipartFormData(text, parts);
  for (const auto& [name, value] : parts) {
    // Each part's name and value come out of the input, so neither may be longer than the whole
    // text.
    if (value.size() > text.size() || name.size() > text.size()) __builtin_trap();
  }
  return 0;
}
