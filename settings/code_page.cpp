#include "settings/code_page.h"

#include <climits>
#include <map>

#include "platform/codepage/pdf_convert.h"
#include "platform/toolkit/locks.h"
#include "platform/toolkit/path.h"
#include "settings/settings_access.h"
#include "settings/settings_log.h"
#include "text/critical_section_lock.h"
#include "text/text_functions.h"

namespace {

// The three process-wide lists; every access holds CodePageLock. They only
// grow: code pages are never unregistered and converter objects are kept
// until the process ends.
std::vector<std::string>& CodePageNameList() {
  static std::vector<std::string> list;
  return list;
}

std::vector<std::string>& PdfOptionList() {
  static std::vector<std::string> list;
  return list;
}

// Never destroyed, so that the objects stay reachable until the very end
// (they are kept for the life of the process, not released at exit).
std::map<os_thread_t, PDF*>& PdfHandleMap() {
  static auto* map = new std::map<os_thread_t, PDF*>();
  return *map;
}

os_critical_section& CodePageLock() {
  static os_critical_section lock(false);
  return lock;
}

const std::string& OwnSuffix() {
  static const std::string suffix = "-own";
  return suffix;
}

const std::string& ConvertOptions() {
  static const std::string options = "outputformat=utf8 errorpolicy=return";
  return options;
}

bool IsValidCodePageName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

int FindKey(const std::string& key) {
  const auto& list = CodePageNameList();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == key) return static_cast<int>(i);
  }
  return -1;
}

// "<root>/transformer/res/<lower>.cpg" with native separators; empty when
// there is no application root (then no own file can exist).
std::string CodePageFilePath(const std::string& lower) {
  return MakeRootPathIfAny("/transformer/res/" + lower + ".cpg");
}

// The calling thread's object; the caller holds the lock.
PDF* ThreadHandleLocked() {
  os_thread_t tid = os_this_thread::tid();
  auto& map = PdfHandleMap();
  auto it = map.find(tid);
  if (it != map.end()) return it->second;
  PDF* handle = PDF_new();
  if (!handle) return nullptr;
  for (const std::string& option : PdfOptionList()) {
    if (!PDF_set_option(handle, option.c_str())) {
      vrn_settings::LogErrorWithArgs("GetThreadPdfHandle", "ZTLQXS1437E", option,
                                     PDF_get_errmsg(handle));
    }
  }
  map.emplace(tid, handle);
  return handle;
}

// Whether the converter accepts the option (the file is there and valid);
// tried on an object of its own so that no thread's object is touched.
bool OptionUsable(const std::string& option, std::string& error) {
  PDF* probe = PDF_new();
  if (!probe) {
    error = "no converter object";
    return false;
  }
  bool ok = PDF_set_option(probe, option.c_str());
  if (!ok) error = PDF_get_errmsg(probe);
  PDF_delete(probe);
  return ok;
}

}  // namespace

int RegisterCodePage(std::string_view name) {
  if (!IsValidCodePageName(name)) {
    vrn_settings::LogErrorWithArgs("RegisterCodePage", "ZTLQXS1437E", std::string(name),
                                   "(a code-page name is letters, digits, '-' and '_')");
    return -1;
  }
  CCriticalSectionLock lock(CodePageLock());
  const std::string lower = LowerCase(name);
  std::string key = lower + OwnSuffix();
  if (int i = FindKey(key); i >= 0) return i;

  const std::string path = CodePageFilePath(lower);
  const bool own = !path.empty() && os_file_system::exists(path);
  std::string option;
  if (own) {
    option = "Encoding={" + key + "={" + path + "}}";
    std::string error;
    if (!OptionUsable(option, error)) {
      vrn_settings::LogErrorWithArgs("RegisterCodePage", "ZTLQXS1437E", key, error);
      return -1;
    }
  } else {
    // The converter's own code page of that name; no option is needed.
    key = lower;
    if (int i = FindKey(key); i >= 0) return i;
  }

  auto& names = CodePageNameList();
  const int index = static_cast<int>(names.size());
  names.push_back(key);
  if (own) {
    PdfOptionList().push_back(option);
    for (auto& [tid, handle] : PdfHandleMap()) {
      if (!PDF_set_option(handle, option.c_str())) {
        vrn_settings::LogErrorWithArgs("RegisterCodePage", "ZTLQXS1437E", option,
                                       PDF_get_errmsg(handle));
      }
    }
  }
  return index;
}

PDF* GetThreadPdfHandle() {
  CCriticalSectionLock lock(CodePageLock());
  return ThreadHandleLocked();
}

bool ConvertToUtf8(std::string_view text, int index, std::string& out) {
  out.clear();
  CCriticalSectionLock lock(CodePageLock());
  const auto& names = CodePageNameList();
  if (index < 0 || static_cast<size_t>(index) >= names.size()) {
    vrn_settings::LogErrorWithArgs("ConvertToUtf8", "ZTLQXS1437E", std::to_string(index),
                                   "(not a registered code-page index)");
    return false;
  }
  const std::string key = names[static_cast<size_t>(index)];
  if (LowerCase(key) == "unicode") {
    out.assign(text);
    return true;
  }
  // Lengths are 32-bit on the converter's side, also for the UTF-8 result.
  if (text.size() > static_cast<size_t>(INT_MAX / 4)) {
    vrn_settings::LogErrorWithArgs("ConvertToUtf8", "ZTLQXS1437E", key, "(text too long)");
    return false;
  }
  PDF* handle = ThreadHandleLocked();
  if (!handle) {
    vrn_settings::LogErrorWithArgs("ConvertToUtf8", "ZTLQXS1437E", key, "(no converter object)");
    return false;
  }
  int length = 0;
  const char* result = PDF_convert_to_unicode(handle, key.c_str(), text.data(),
                                              static_cast<int>(text.size()), &length,
                                              ConvertOptions().c_str());
  if (!result || length < 0) {
    vrn_settings::LogErrorWithArgs("ConvertToUtf8", "ZTLQXS1437E", key, PDF_get_errmsg(handle));
    return false;
  }
  out.assign(result, static_cast<size_t>(length));
  ReplaceChar('\0', ' ', out);
  return true;
}

std::vector<std::string> GetCodePageKeys() {
  CCriticalSectionLock lock(CodePageLock());
  return CodePageNameList();
}

std::vector<std::string> GetCodePageOptions() {
  CCriticalSectionLock lock(CodePageLock());
  return PdfOptionList();
}
