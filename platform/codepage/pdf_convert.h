// Conversion of single-byte code pages to UTF-8, with the three calls the
// settings library makes on its conversion object:
//
//   PDF* p = PDF_new();
//   PDF_set_option(p, "Encoding={cp1250-own={/root/transformer/res/cp1250.cpg}}");
//   const char* utf8 = PDF_convert_to_unicode(p, "cp1250-own", text, len, &out_len,
//                                             "outputformat=utf8 errorpolicy=return");
//
// An object is used by one thread at a time. The result points into the
// object and stays valid until its next conversion.
//
// Own code pages are ".cpg" text files: '%' starts a comment; each line is
// a Unicode value ("0xUUUU" or "uniXXXX"), white space, and a byte value
// (0x00-0xFF or 0-255). Bytes a file leaves out are undefined.
//
// Built-in names (through the C library's iconv tables): winansi,
// cp1250-cp1258, iso8859-1 to iso8859-16, macroman, ebcdic (IBM 1047),
// ebcdic_37 (IBM 037), and host and auto, both meaning cp1252.
//
// Undefined bytes become U+FFFD.
#pragma once

struct PDF;

PDF* PDF_new();
void PDF_delete(PDF* p);

// Takes "Encoding={<key>={<path>}}": reads the code-page file into the
// object under key. False (see PDF_get_errmsg) when the option or the file
// is not valid; the object is unchanged then.
bool PDF_set_option(PDF* p, const char* optlist);

// Converts len bytes from the code page named by inputformat (a key set by
// an option, or a built-in name) to UTF-8. Only "outputformat=utf8" is
// supported. Null when the code page is unknown (errorpolicy=return).
const char* PDF_convert_to_unicode(PDF* p, const char* inputformat, const char* input, int len,
                                   int* outlen, const char* optlist);

// The reason for the last failure on p.
const char* PDF_get_errmsg(PDF* p);
