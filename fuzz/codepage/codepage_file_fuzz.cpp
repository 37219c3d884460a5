// Own code-page files from outside bytes: a file is either refused with a
// reason or registered, and a registered page converts every byte to valid
// UTF-8 of at most four bytes per input byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/scratch_file.h"
#include "platform/codepage/pdf_convert.h"

namespace {

bool ValidUtf8(const char* s, int n) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  int i = 0;
  while (i < n) {
    unsigned char c = p[i];
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > n) return false;
    for (int k = 1; k < len; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = vrn_fuzz::ScratchDir() + "/page.cpg";
  vrn_fuzz::WriteScratchFile(path, data, size);
  PDF* p = PDF_new();
  std::string option = "Encoding={fuzz-own={" + path + "}}";
  if (PDF_set_option(p, option.c_str())) {
    char bytes[256];
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
    int out_len = -1;
    const char* out = PDF_convert_to_unicode(p, "fuzz-own", bytes, 256, &out_len,
                                             "outputformat=utf8 errorpolicy=return");
    if (!out || out_len < 256 || out_len > 4 * 256 || !ValidUtf8(out, out_len)) __builtin_trap();
  } else if (PDF_get_errmsg(p)[0] == '\0') {
    __builtin_trap();
  }
  PDF_delete(p);
  return 0;
}
