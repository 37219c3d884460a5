// Request parameters: an order-keeping map of names to values, the parsers
// that fill it from a query string (the system's own URL coding) or from a
// multipart form body, and the rebuild of a query string, optionally masked
// for display and logs.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CQueryString {
 public:
  using Map = std::map<std::string, std::string>;
  using const_iterator = Map::const_iterator;

  CQueryString() = default;
  CQueryString(const CQueryString&) = default;
  CQueryString& operator=(const CQueryString& other);

  // exact false: the first name in order that equals name without regard
  // to case. A missing name: false, and with log one error record.
  bool GetValue(std::string_view name, std::string& value, bool exact = true,
                bool log = true) const;
  bool HasValue(std::string_view name, bool exact = true) const;
  bool SetValue(std::string_view name, std::string_view value, bool exact = true);
  // Exchanges value with the stored value (no copy).
  bool SwapValue(std::string_view name, std::string& value, bool exact = true);
  void AddValue(std::string_view name, std::string_view value);
  void RemoveValue(std::string_view name);

  const_iterator Begin() const { return values_.begin(); }
  const_iterator End() const { return values_.end(); }
  const_iterator begin() const { return values_.begin(); }
  const_iterator end() const { return values_.end(); }
  size_t Size() const { return values_.size(); }
  bool Empty() const { return values_.empty(); }
  void Clear() { values_.clear(); }

 private:
  Map::iterator Find(std::string_view name, bool exact);
  Map::const_iterator Find(std::string_view name, bool exact) const;
  Map values_;
};

// Name and value pairs in input order, duplicates kept.
class CNameValueList {
 public:
  using Pair = std::pair<std::string, std::string>;
  using const_iterator = std::vector<Pair>::const_iterator;

  void AddValue(std::string_view name, std::string_view value) {
    pairs_.emplace_back(std::string(name), std::string(value));
  }
  const_iterator Begin() const { return pairs_.begin(); }
  const_iterator End() const { return pairs_.end(); }
  const_iterator begin() const { return pairs_.begin(); }
  const_iterator end() const { return pairs_.end(); }
  size_t Size() const { return pairs_.size(); }
  bool Empty() const { return pairs_.empty(); }
  void Clear() { pairs_.clear(); }

 private:
  std::vector<Pair> pairs_;
};

CQueryString ParseQueryString(std::string_view text);
CQueryString ParseQueryStringLowerNames(std::string_view text);
CNameValueList ParseQueryStringToList(std::string_view text);

void SplitQueryString(std::string_view text, CQueryString& out, bool lower_names);
void SplitQueryStringToList(std::string_view text, CNameValueList& out, bool lower_names);
void ParseQueryPair(std::string_view piece, CQueryString& out, bool lower_names);
void ParseQueryPairToList(std::string_view piece, CNameValueList& out, bool lower_names);

// Walks the parts of one multipart body; refers to the body, which must
// outlive it.
class CMultipartParser {
 public:
  explicit CMultipartParser(const std::string& body);
  // The next part's name, taken from its own header only (never from inside
  // a filename="..." marker).
  bool NextPartName(std::string& name);
  // The bytes between the part's header and the next delimiter.
  bool PartValue(std::string& value);
  // The first filename="..." of the part headers seen so far.
  bool FileName(std::string& value) const;

 private:
  static constexpr size_t kNone = std::string::npos;
  const std::string& body_;
  size_t position_ = 0;
  std::string delimiter_;
  std::string part_start_;
  std::string part_end_;
  bool has_file_name_ = false;
  std::string file_name_;
};

void ParseMultipartFormData(const std::string& body, CQueryString& out);

// Names in order, "name=value" joined by '&', names and values URL-coded.
// A value of 2000 bytes or more drops its pair. With mask: passwords become
// "*****", the values of "sid" and "1" are encrypted (or "*****" when they
// cannot be), and the embedded query strings of "u" and "9" are lower-cased
// with their passwords starred and their sid encrypted.
std::string BuildQueryString(const CQueryString& parameters, bool mask);
