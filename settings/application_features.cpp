#include "settings/application_features.h"

#include <algorithm>
#include <cstdio>

#include "settings/attribute.h"
#include "settings/settings_access.h"
#include "settings/settings_log.h"
#include "settings/sys_configuration.h"

VRN_NAME_ID_ACCESSOR(ApplicationFeaturesId, "ApplicationFeatures")
VRN_NAME_ID_ACCESSOR(ReportMailBodyHtmlId, "reportmailbodyhtml")

const CNamePath& ApplicationFeaturesPath() {
  static const CNamePath path = CNamePath(UserPath()).Add(ApplicationFeaturesId());
  return path;
}

namespace {

// The readers of the kinds, named as the kinds so that the feature table
// picks them by name.
namespace read {
bool TextFlag(const CNamePath& path) { return GetSettingTextFlag(path); }
const std::string& Text(const CNamePath& path) { return GetSettingString(path); }
std::string TextCopy(const CNamePath& path) { return GetSettingStringCopy(path); }
int NumberText(const CNamePath& path) { return GetSettingNumberText(path); }
template <int D>
int NumberTextDefault(const CNamePath& path) {
  return GetSettingNumberText(path, D);
}
}  // namespace read

// The feature directory's word: the one feature with a key-word accessor
// uses it, every other word is interned as text.
CNameId FeatureWord(const char* word) {
  if (std::string_view(word) == "reportmailbodyhtml") return ReportMailBodyHtmlId();
  return CNameId(word);
}

}  // namespace

#define VRN_DEFINE_FEATURE(name, word, leaf, kind)                                 \
  const CNamePath& name##Path() {                                                  \
    static const CNameId leaf_id(leaf);                                            \
    static const CNamePath path =                                                  \
        CNamePath(ApplicationFeaturesPath()).Add(FeatureWord(word)).Add(leaf_id);  \
    return path;                                                                   \
  }                                                                                \
  vrn_features::kind Get##name() { return read::kind(name##Path()); }
VRN_APPLICATION_FEATURES(VRN_DEFINE_FEATURE)
#undef VRN_DEFINE_FEATURE

// ---- Generic access by feature id.

namespace {
VRN_NAME_ID_ACCESSOR(IsCheckedId, "IsChecked")
VRN_NAME_ID_ACCESSOR(ValueId, "value")
}  // namespace

void ListFeatureEntries(std::vector<CNameId>& out) {
  out.clear();
  const CAttribute* features = GetSysConfiguration()->FindPath(ApplicationFeaturesPath());
  if (!features) return;
  for (const CAttribute* child : features->Children()) out.push_back(child->GetNameId());
}

bool IsFeatureChecked(const CNameId& feature) {
  CNamePath path(ApplicationFeaturesPath());
  path.Add(feature).Add(IsCheckedId());
  return GetSettingTextFlag(path);
}

const std::string& GetFeatureValue(const CNameId& feature) {
  CNamePath path(ApplicationFeaturesPath());
  path.Add(feature).Add(ValueId());
  return GetSettingString(path);
}

// ---- Extra HTTP headers.

namespace {

constexpr int kHeaderCount = 10;

CNamePath HeaderPath(const char* format, int i, const CNameId& leaf) {
  char word[48];
  std::snprintf(word, sizeof word, format, i);
  return CNamePath(ApplicationFeaturesPath()).Add(word).Add(leaf);
}

bool HoldsLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

// What the lines of one header depend on: its switch, and its name and
// value only while it is switched on (and the value only with a name).
struct HeaderInputs {
  std::string checked;
  std::string name;
  std::string value;
  bool operator==(const HeaderInputs&) const = default;
};

}  // namespace

const std::vector<CNamePath>& AddHttpHeaderPaths(int n) {
  static std::vector<CNamePath> paths;
  if (paths.empty()) {
    static const CNameId value_id("Value");
    for (int i = 1; i <= n; ++i) {
      paths.push_back(HeaderPath("AddHttpHeader%d", i, IsCheckedId()));
      paths.push_back(HeaderPath("AddHttpHeader%dName", i, value_id));
      paths.push_back(HeaderPath("AddHttpHeader%dValue", i, value_id));
    }
  }
  return paths;
}

const std::vector<std::string>& GetAddHttpHeaderLines() {
  static const std::vector<CNamePath>& paths = AddHttpHeaderPaths(kHeaderCount);
  static std::vector<HeaderInputs> last_inputs;
  static std::vector<std::string> lines;
  static const std::string on = "1";

  // A list built earlier with fewer headers is read only as far as it goes.
  const size_t headers = std::min<size_t>(kHeaderCount, paths.size() / 3);
  std::vector<HeaderInputs> inputs(headers);
  for (size_t h = 0; h < headers; ++h) {
    HeaderInputs& in = inputs[h];
    in.checked = GetSettingString(paths[3 * h]);
    if (in.checked != on) continue;
    in.name = GetSettingString(paths[3 * h + 1]);
    if (in.name.empty()) continue;
    in.value = GetSettingString(paths[3 * h + 2]);
  }
  if (!last_inputs.empty() && inputs == last_inputs) return lines;

  last_inputs = std::move(inputs);
  lines.clear();
  for (size_t h = 0; h < last_inputs.size(); ++h) {
    const HeaderInputs& in = last_inputs[h];
    if (in.checked != on || in.name.empty()) continue;
    if (HoldsLineBreak(in.name) || HoldsLineBreak(in.value)) {
      // A line break would end the header early and let the setting inject
      // header lines or a body into every response.
      vrn_settings::LogErrorWithArgs("GetAddHttpHeaderLines", "ZTLQXS1226E",
                                     paths[3 * h + 1].ToString(),
                                     "(a header name or value with a line break is left out)");
      continue;
    }
    lines.push_back(in.name + ":" + in.value);
  }
  return lines;
}
