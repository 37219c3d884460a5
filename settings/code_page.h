// Conversion of texts in a registered code page to UTF-8.
//
// A code page is registered once by name and afterwards known by its index.
// The system's own code pages are ".cpg" files in <root>/transformer/res,
// named by the lower-cased code-page name; a name without such a file
// stands for a code page the converter knows itself (cp1252, iso8859-1, ...).
// Each thread converts with its own converter object, and every registered
// code page is announced to every such object. One lock guards the lists and
// every converter call, so any thread may register and convert.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct PDF;

// The index of the code page, registering it when it is new. A name is
// letters, digits, '-' and '_' only (so that it can neither leave the code
// page folder nor break the converter's option syntax); any other name, and
// an own ".cpg" file the converter cannot read, give -1 and one record.
int RegisterCodePage(std::string_view name);

// Replaces `out` by the UTF-8 form of `text`, which is in the code page of
// that index; NUL bytes of the result become blanks. Bytes the code page
// leaves undefined become U+FFFD. The code page "unicode" copies the text
// unchanged. False, with `out` emptied and one record, when the index was
// not given by RegisterCodePage or the conversion fails.
bool ConvertToUtf8(std::string_view text, int index, std::string& out);

// The calling thread's converter object, created on first use with every
// registered code page; nullptr when none can be created. RegisterCodePage
// announces new code pages to it from other threads under the registry's
// lock, so convert through ConvertToUtf8 rather than on the object itself.
PDF* GetThreadPdfHandle();

// Copies of the registered keys (the lower-cased name, with "-own" for an
// own ".cpg" file) and of the converter options, in registration order.
std::vector<std::string> GetCodePageKeys();
std::vector<std::string> GetCodePageOptions();
