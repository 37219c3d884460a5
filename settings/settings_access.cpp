/*
 * Reads and writes single leaves of the current settings tree by path, converting the tree's
 * number and string values into the int, flag and parsed-text kinds, and keeps the application's
 * directories. The readers call GetSysConfiguration each time, so they see whichever tree was
 * installed last. The root lives in two function-local strings: ApplicationRoot holds what the
 * program assigned, and the cache holds its normalised form, filled lazily by GetRootDir. Every
 * path builder appends a suffix to that cache.
 */
#include "settings/settings_access.h"

#include <cmath>
#include <cstdio>
#include <climits>
#include <fstream>
#include <sstream>
#include <vector>

#include "settings/attribute.h"
#include "settings/settings_log.h"
#include "settings/sys_configuration.h"
#include "settings/value.h"
#include "text/text_functions.h"

namespace {

std::string& RootDirCache() {
  static std::string root;
  return root;
}

std::string& SecondaryDirCache() {
  static std::string dir;
  return dir;
}

std::string& ProductVersionCache() {
  static std::string version;
  return version;
}

// Finds the leaf at path and, when it already holds a value of the same
// kind, assigns in place; otherwise sets through the tree (creating levels).
template <typename Value>
void StoreSetting(const CNamePath& path, const Value& value) {
  GetSysConfiguration()->SetValue(path, value, true);
}

}  // namespace

// Both the type check and the cast must pass. Anything else, a directory or a number leaf
// included, gives the shared empty text.
const std::string& GetSettingString(const CNamePath& path) {
  const CValueObj* value = GetSysConfiguration()->GetValue(path);
  if (value->GetType() == kStringValue) {
    if (const auto* s = dynamic_cast<const CStringValue*>(value)) return s->GetString();
  }
  return GetEmptyString();
}

void SetSettingString(const CNamePath& path, std::string_view text) {
  StoreSetting(path, CStringValue(text));
}

double GetSettingNumber(const CNamePath& path) {
  const CValueObj* value = GetSysConfiguration()->GetValue(path);
  if (value->GetType() == kNumberValue) {
    if (const auto* n = dynamic_cast<const CNumberValue*>(value)) return n->GetNumber();
  }
  return 0;
}

void SetSettingNumber(const CNamePath& path, double number) {
  StoreSetting(path, CNumberValue(number));
}

// HasSetting is asked first so that a missing path never reaches GetValue and never logs. A
// converted value of 0 also yields the default: 0 and 0.5 give default_value while 123.9 gives
// 123, so a stored 0 cannot be told from a missing one.
int GetSettingInt(const CNamePath& path, int default_value) {
  if (!HasSetting(path)) return default_value;
  const CValueObj* value = GetSysConfiguration()->GetValue(path);
  if (value->GetType() != kNumberValue) return default_value;
  const auto* n = dynamic_cast<const CNumberValue*>(value);
  int truncated = n ? ClampToInt32(n->GetNumber()) : 0;
  return truncated != 0 ? truncated : default_value;
}

// Missing leaves and text leaves read as 0 and so as false. Any other number, 0.5 included, is
// true, and so is NaN.
bool GetSettingFlag(const CNamePath& path) {
  double n = GetSettingNumber(path);
  return std::isnan(n) || n != 0;
}

bool HasSetting(const CNamePath& path) { return GetSysConfiguration()->HasValue(path); }

std::string GetSettingStringCopy(const CNamePath& path) { return GetSettingString(path); }

const std::string& GetSettingStringOrEmpty(const CNamePath& path) {
  if (!HasSetting(path)) return GetEmptyString();
  return GetSettingString(path);
}

bool GetSettingTextFlag(const CNamePath& path) { return GetSettingString(path) == "1"; }

// Skips spaces and tabs, takes one optional sign, then reads digits up to the first non-digit. "
// -42abc" gives -42, and "abc" or a lone sign give 0. Accumulation stops once the value passes
// INT_MAX + 1, which keeps the int64 from overflowing on long digit runs while "-2147483648" still
// reaches INT_MIN exactly.
int ParseLeadingInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  bool any = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    any = true;
    if (value <= static_cast<int64_t>(INT_MAX) + 1) value = value * 10 + (text[i] - '0');
  }
  if (!any) return 0;
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int GetSettingNumberText(const CNamePath& path) { return ParseLeadingInt(GetSettingString(path)); }

// A parsed 0, whether from the text "0" or from text with no number, gives default_value.
int GetSettingNumberText(const CNamePath& path, int default_value) {
  int v = GetSettingNumberText(path);
  return v != 0 ? v : default_value;
}

const CNamePath& SystemPath() {
  static const CNamePath path("System");
  return path;
}

const CNamePath& SystemDirectoriesPath() {
  static const CNamePath path = CNamePath(SystemPath()).Add("Directories");
  return path;
}

const CNamePath& ReadableFormatPath() {
  static const CNamePath path = CNamePath(SystemPath()).Add("ReadableFormat");
  return path;
}

const CNamePath& UserPath() {
  static const CNamePath path("User");
  return path;
}

std::string& ApplicationRoot() {
  static std::string root;
  return root;
}

// Backslashes become slashes before trimming, so "C:\qx\" becomes "C:/qx". Only one trailing slash
// goes, so "/opt/qx//" keeps "/opt/qx/". The trim lets the suffixes, which start with "/", join
// with a single separator.
void SetRootDir(const std::string& path) {
  std::string root = path;
  ReplaceChar('\\', '/', root);
  if (!root.empty() && root.back() == '/') root.pop_back();
  ToNativePathSeparators(root);
  RootDirCache() = root;
}

// Filled only while the cache is empty. After a non-empty fill, later assignments to
// ApplicationRoot are ignored until ResetRootDirForTesting, while an empty application root is
// retried on each call.
std::string GetRootDir() {
  if (RootDirCache().empty()) SetRootDir(ApplicationRoot());
  return RootDirCache();
}

// Example: root "/srv/qx" plus ConfigDirSuffix "/config/" gives "/srv/qx/config/".
std::string MakeRootPath(std::string_view suffix) {
  std::string root = GetRootDir();
  if (root.empty()) {
    vrn_settings::LogErrorWithArgs("MakeRootPath", "ZTLQXS0001E",
                                   "The application root is empty; no path for", suffix);
    return "";
  }
  // A stored relative path may use a backslash (messages\fr): a separator too.
  std::string relative(suffix);
  ReplaceChar('\\', '/', relative);
  std::string path = root + relative;
  ToNativePathSeparators(path);
  return path;
}

std::string MakeRootPathIfAny(std::string_view suffix) {
  return GetRootDir().empty() ? std::string() : MakeRootPath(suffix);
}

std::string GetConfigDir() { return MakeRootPath(ConfigDirSuffix()); }

// The config directory already ends in a separator, so the file name is appended directly. An
// empty directory has already been logged by MakeRootPath.
std::string GetQxInitFilePath() {
  std::string dir = GetConfigDir();
  if (dir.empty()) return "";
  std::string path = dir + QxInitFileName();
  ToNativePathSeparators(path);
  return path;
}

void SetSecondaryDir(const std::string& dir) { SecondaryDirCache() = dir; }

std::string GetSecondaryDir() {
  std::string dir = SecondaryDirCache();
  ToNativePathSeparators(dir);
  return dir;
}

bool GetReadableFormat() {
  if (!HasSetting(ReadableFormatPath())) return false;
  return GetSettingFlag(ReadableFormatPath());
}

void SetReadableFormat(bool readable) { SetSettingNumber(ReadableFormatPath(), readable ? 1 : 0); }

const std::string& DefaultProductVersion() {
  static const std::string version = "3.5.0.0";
  return version;
}

// The default is cached before the file is opened, so a missing file, a short last line or an
// over-long token all keep the default, and the file is not read again until
// ResetProductVersionForTesting. Only the last line counts: it is cut to 4095 characters and split
// on whitespace.
const std::string& GetProductVersion() {
  std::string& cache = ProductVersionCache();
  if (!cache.empty()) return cache;
  cache = DefaultProductVersion();
  std::ifstream in("../installed-versions.txt");
  if (!in) return cache;
  std::string line, last;
  while (std::getline(in, line)) {
    if (line.size() > 4095) line.resize(4095);
    last = line;
  }
  std::istringstream tokens(last);
  std::vector<std::string> words;
  for (std::string w; tokens >> w;) words.push_back(w);
  if (words.size() >= 5 && words[4].size() <= 99) cache = words[4];
  return cache;
}

void ResetProductVersionForTesting() { ProductVersionCache().clear(); }

void ResetRootDirForTesting() {
  RootDirCache().clear();
  ApplicationRoot().clear();
}

const std::string& DriversDirSuffix() {
  static const std::string s = "/drivers/";
  return s;
}
const std::string& StrTemplatesDirSuffix() {
  static const std::string s = "/strtemplates/";
  return s;
}
const std::string& ElemTemplatesDirSuffix() {
  static const std::string s = "/elemtemplates/";
  return s;
}
const std::string& BinDirSuffix() {
  static const std::string s = "/bin/";
  return s;
}
const std::string& ConfigDirSuffix() {
  static const std::string s = "/config/";
  return s;
}
const std::string& MessagesDirSuffix() {
  static const std::string s = "/messages/";
  return s;
}
const std::string& QxInitFileName() {
  static const std::string s = "qxinit.ini";
  return s;
}
