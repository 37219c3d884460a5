/*
 * Parses URL query strings and multipart form bodies into a name-to-value map (CQueryString) or a
 * CNameValueList, and builds a query string back from a map. Split cuts the text at each '&', and
 * ParsePair URL-decodes each piece and adds it to the container. Lookups match names either
 * exactly or case-insensitively. CMultipartParser keeps a position in the body that NextPartName
 * and PartValue move forward, so the two must be called in turn for each part. With masking on,
 * the builder replaces or encrypts the values of known sensitive names.
 */
#include "text/query_string.h"

#include "platform/osl/log.h"
#include "platform/osl/message.h"
#include "platform/osl/strings.h"
#include "text/secret_name.h"
#include "text/string_crypt.h"
#include "text/text_functions.h"

namespace {

void LogMissing(const char* source, const char* id, std::string_view name) {
  // The record carries the catalog text of the id with the name appended, and it is flushed at
  // once.
  CLogMsg(source, "", LogSeverity(1)) << LogSeverity(3)
                                      << (Message("")[id] << name).Text() << std::flush;
}

// BuildQueryString leaves out values this long or longer.
constexpr size_t kMaxBuiltValue = 2000;  // the first value length left out

// Replaces every character after each of the patterns up to the next '&'.
void StarAfter(std::string& v, std::string_view pattern) {
  // For example, "a=1&password=xy&b=2" becomes "a=1&password=**&b=2", and the search resumes after
  // the masked run; "newpassword=" also contains "password=", so its value is masked by this
  // pattern too.
  size_t pos = 0;
  while ((pos = v.find(pattern, pos)) != std::string::npos) {
    pos += pattern.size();
    size_t end = v.find('&', pos);
    if (end == std::string::npos) end = v.size();
    for (size_t i = pos; i < end; ++i) v[i] = '*';
    pos = end;
  }
}

std::string EncryptedOrMasked(std::string_view text) {
  std::string out;
  // When encryption fails, the mask takes the value's place, so the plain text is not returned.
  if (!EncryptString(text, out, true)) return std::string(kMaskedValue);
  return out;
}

void EncryptAfter(std::string& v, std::string_view pattern) {
  size_t pos = 0;
  while ((pos = v.find(pattern, pos)) != std::string::npos) {
    pos += pattern.size();
    size_t end = v.find('&', pos);
    if (end == std::string::npos) end = v.size();
    std::string enc = EncryptedOrMasked(std::string_view(v).substr(pos, end - pos));
    v.replace(pos, end - pos, enc);
    // The encrypted text can differ in length from the original, so the search resumes after the
    // inserted text and cannot match inside it.
    pos += enc.size();
  }
}

template <typename Container>
void ParsePair(std::string_view piece, Container& out, bool lower_names) {
  size_t eq = piece.find('=');
  // A piece without '=' is dropped; only the first '=' splits the piece, so "a=b=c" yields name
  // "a" and value "b=c".
  if (eq == std::string_view::npos) return;
  std::string name(piece.substr(0, eq));
  std::string value(piece.substr(eq + 1));
  // Lowercasing happens before decoding, so "%41" still decodes to an uppercase "A".
  if (lower_names) LowerCaseInPlace(name);
  UrlDecodeInPlace(name);
  UrlDecodeInPlace(value);
  out.AddValue(name, value);
}

template <typename Container>
void Split(std::string_view text, Container& out, bool lower_names) {
  // Empty text adds nothing; a text such as "&" gives two empty pieces, and both are dropped for
  // lacking '='.
  if (text.empty()) return;
  size_t start = 0;
  while (true) {
    size_t amp = text.find('&', start);
    ParsePair(text.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start),
              out, lower_names);
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
}

}  // namespace

CQueryString& CQueryString::operator=(const CQueryString& other) {
  if (this == &other) return *this;
  // The self-assignment check above stops Clear from emptying the source before it is read.
  Clear();
  for (const auto& [name, value] : other.values_) AddValue(name, value);
  return *this;
}

CQueryString::Map::iterator CQueryString::Find(std::string_view name, bool exact) {
  // An exact match uses the map lookup; otherwise a linear scan returns the first name in map
  // order that is equal ignoring case.
  if (exact) return values_.find(std::string(name));
  for (auto it = values_.begin(); it != values_.end(); ++it) {
    if (StrCmpI(it->first, name)) return it;
  }
  return values_.end();
}

CQueryString::Map::const_iterator CQueryString::Find(std::string_view name, bool exact) const {
  return const_cast<CQueryString*>(this)->Find(name, exact);
}

bool CQueryString::GetValue(std::string_view name, std::string& value, bool exact, bool log) const {
  auto it = Find(name, exact);
  // On a miss, the caller's value is left untouched.
  if (it == values_.end()) {
    if (log) LogMissing("CQueryString::GetValue", "ZTLQXS0001E", name);
    return false;
  }
  value = it->second;
  return true;
}

bool CQueryString::HasValue(std::string_view name, bool exact) const {
  return Find(name, exact) != values_.end();
}

bool CQueryString::SetValue(std::string_view name, std::string_view value, bool exact) {
  auto it = Find(name, exact);
  // SetValue never creates a name; only AddValue does.
  if (it == values_.end()) {
    LogMissing("CQueryString::SetValue", "ZTLQXS0001E", name);
    return false;
  }
  it->second = std::string(value);
  return true;
}

bool CQueryString::SwapValue(std::string_view name, std::string& value, bool exact) {
  auto it = Find(name, exact);
  if (it == values_.end()) {
    LogMissing("CQueryString::SwapValue", "BASETYPE1", name);
    return false;
  }
  // The caller's string receives the old value in exchange for the new one.
  it->second.swap(value);
  return true;
}

void CQueryString::AddValue(std::string_view name, std::string_view value) {
  // A repeated name replaces the earlier value.
  values_[std::string(name)] = std::string(value);
}

// Removal matches the name exactly, with no case-insensitive form.
void CQueryString::RemoveValue(std::string_view name) { values_.erase(std::string(name)); }

void SplitQueryString(std::string_view text, CQueryString& out, bool lower_names) {
  Split(text, out, lower_names);
}
void SplitQueryStringToList(std::string_view text, CNameValueList& out, bool lower_names) {
  Split(text, out, lower_names);
}
void ParseQueryPair(std::string_view piece, CQueryString& out, bool lower_names) {
  ParsePair(piece, out, lower_names);
}
void ParseQueryPairToList(std::string_view piece, CNameValueList& out, bool lower_names) {
  ParsePair(piece, out, lower_names);
}

CQueryString ParseQueryString(std::string_view text) {
  CQueryString q;
  SplitQueryString(text, q, false);
  return q;
}

CQueryString ParseQueryStringLowerNames(std::string_view text) {
  CQueryString q;
  SplitQueryString(text, q, true);
  return q;
}

CNameValueList ParseQueryStringToList(std::string_view text) {
  CNameValueList l;
  SplitQueryStringToList(text, l, false);
  return l;
}

CMultipartParser::CMultipartParser(const std::string& body) : body_(body) {
  // The boundary is the first line less its two leading characters; for example, "--XYZ\r\n..."
  // gives the delimiter "--XYZ", the part start "--XYZ\r\n" and the part end "\r\n--XYZ". Without
  // a CRLF at position 2 or later, the rest of the body after two characters is used.
  size_t crlf = body.find("\r\n");
  std::string boundary;
  if (crlf == std::string::npos || crlf < 2) {
    boundary = body.size() > 2 ? body.substr(2) : std::string();
  } else {
    boundary = body.substr(2, crlf - 2);
  }
  delimiter_ = "--" + boundary;
  part_start_ = delimiter_ + "\r\n";
  part_end_ = "\r\n" + delimiter_;
}

bool CMultipartParser::NextPartName(std::string& name) {
  static const std::string kHeaderEnd = "\r\n\r\n";
  static const std::string kNameMarker = "name=\"";
  static const std::string kFileMarker = "filename=\"";
  // kNone marks a body with no further part starts, and every later call fails.
  if (position_ == kNone) return false;
  size_t start = body_.find(part_start_, position_);
  if (start == kNone) {
    position_ = kNone;
    return false;
  }
  position_ = start + part_start_.size();
  size_t header_end = body_.find(kHeaderEnd, position_);
  // Without a blank line ending the header, the call fails and position_ stays just past the
  // delimiter.
  if (header_end == kNone) return false;
  std::string_view header(body_.data() + position_, header_end - position_);

  // The first filename="..." of any part header, never of a part's contents.
  if (!has_file_name_) {
    size_t f = header.find(kFileMarker);
    if (f != std::string_view::npos) {
      size_t close = header.find('"', f + kFileMarker.size());
      if (close != std::string_view::npos) {
        file_name_ = std::string(header.substr(f + kFileMarker.size(), close - f - kFileMarker.size()));
        has_file_name_ = true;
      }
    }
  }

  // name="..." that is not the tail of a filename="..." marker.
  size_t n = 0;
  while ((n = header.find(kNameMarker, n)) != std::string_view::npos) {
    // The marker `filename="` ends in `name="`, four characters after "file", so a match preceded
    // by "file" is skipped; in `filename="a.txt"; name="f"`, the second match gives "f".
    bool in_file_marker = n >= 4 && header.substr(n - 4, 4) == "file";
    if (!in_file_marker) break;
    n += kNameMarker.size();
  }
  if (n == std::string_view::npos) return false;
  size_t close = header.find('"', n + kNameMarker.size());
  if (close == std::string_view::npos) return false;
  name = std::string(header.substr(n + kNameMarker.size(), close - n - kNameMarker.size()));
  // This leaves position_ at the part's contents, where PartValue starts.
  position_ = header_end + kHeaderEnd.size();
  return true;
}

bool CMultipartParser::PartValue(std::string& value) {
  if (position_ == kNone) return false;
  // The contents end before the CRLF and delimiter that follow them, or at the end of the body.
  // The closing "--boundary--" never matches a part start, so the loop in the caller ends there.
  size_t end = body_.find(part_end_, position_);
  if (end == kNone) end = body_.size();
  value.assign(body_, position_, end - position_);
  position_ = end;
  return true;
}

bool CMultipartParser::FileName(std::string& value) const {
  if (!has_file_name_) return false;
  value = file_name_;
  return true;
}

void ParseMultipartFormData(const std::string& body, CQueryString& out) {
  // Bodies shorter than two characters add nothing.
  if (body.size() < 2) return;
  CMultipartParser parser(body);
  std::string name, value;
  while (parser.NextPartName(name) && parser.PartValue(value)) {
    out.AddValue(name, "");
    // An empty entry is added and then swapped, so the part's contents move in without a second
    // copy; a later part with the same name replaces an earlier one.
    out.SwapValue(name, value, true);
  }
  std::string file_name;
  // The first file name found is stored under "filename" and replaces any part of that name.
  if (parser.FileName(file_name)) out.AddValue("filename", file_name);
}

std::string BuildQueryString(const CQueryString& parameters, bool mask) {
  std::string result;
  for (const auto& [name, value] : parameters) {
    // An entry this long is dropped with its name as well.
    if (value.size() >= kMaxBuiltValue) continue;
    std::string n = name, v = value;
    if (mask) {
      // Password-like names are masked outright, "sid" and "1" are encrypted, and "u" and "9" hold
      // nested query text whose sensitive values are treated in place.
      if (StrCmpI(n, "password") || StrCmpI(n, "newpassword") || StrCmpI(n, "confirm")) {
        v = kMaskedValue;
      } else if (StrCmpI(n, "sid") || n == "1") {
        v = EncryptedOrMasked(v);
      } else if (n == "u" || n == "9") {
        // The whole nested value is lowercased, so the lowercase patterns match in any case.
        LowerCaseInPlace(v);
        StarAfter(v, "password=");
        StarAfter(v, "newpassword=");
        StarAfter(v, "confirm=");
        EncryptAfter(v, "sid=");
      }
    }
    // Encoding follows masking, so the mask and the encrypted text are URL-encoded too; pairs
    // appear in the map's name order.
    UrlEncodeInPlace(n);
    UrlEncodeInPlace(v);
    if (!result.empty()) result += '&';
    result += n;
    result += '=';
    result += v;
  }
  return result;
}
