// The switches and parameters of the optional features of a Quillex process.
// Each feature is a directory below User.ApplicationFeatures named by its
// feature word, holding one leaf "Value" (also spelt "value": one name) or
// "IsChecked". Switches are text flags: on only when the leaf holds the
// text "1". Missing settings answer with their kind's default and one log
// record per read (see settings_access.h).
#pragma once

#include <string>
#include <vector>

#include "settings/name_path.h"
#include "settings/name_table.h"

// X(accessor, feature word, leaf word, kind). Kinds: TextFlag, Text,
// TextCopy, NumberText, or NumberTextDefault<d>.
#define VRN_APPLICATION_FEATURES(X)                                                    \
  X(ApplyDefaultLVFeature, "ApplyDefaultLVFeature", "Value", TextFlag)                 \
  X(DefaultLogicalViewName, "DefaultLogicalViewName", "Value", Text)                   \
  X(RejectManualLoginRequests, "RejectManualLoginRequests", "Value", TextFlag)         \
  X(RejectAnonymousRequests, "RejectAnonymousRequests", "Value", TextFlag)             \
  X(VerifyUserToken, "VerifyUserToken", "IsChecked", TextFlag)                         \
  X(VerifyUserTokenUrl, "VerifyUserTokenUrl", "value", TextCopy)                       \
  X(VerifyUserTokenProgram, "VerifyUserTokenProgram", "value", TextCopy)               \
  X(SingleSignOnWithOAuth2, "singlesignonwithoauth2", "IsChecked", TextFlag)           \
  X(OAuth2AuthetizationUri, "oauth2authetizationuri", "value", TextCopy)               \
  X(OAuth2AuthotizationProgram, "oauth2authotizationprogram", "value", TextCopy)       \
  X(OAuth2ClientId, "oauth2clientid", "value", TextCopy)                               \
  X(OAuth2ClientSecret, "oauth2clientsecret", "value", TextCopy)                       \
  X(OAuth2TokenUri, "oauth2tokenuri", "value", TextCopy)                               \
  X(OAuth2CallbackUri, "oauth2callbackuri", "value", TextCopy)                         \
  X(OAuth2Scope, "oauth2scope", "value", TextCopy)                                     \
  X(OAuth2UserInfo, "oauth2userinfo", "value", TextCopy)                               \
  X(OAuth2UserId, "oauth2userid", "value", TextCopy)                                   \
  X(TagIconSecurityFeature, "TagIconSecurityFeature", "Value", TextFlag)               \
  X(NoteSecurityFeature, "NoteSecurityFeature", "Value", TextFlag)                     \
  X(NotesAdministrator, "NotesAdministrator", "Value", Text)                           \
  X(StatisticsLocation, "StatisticsLocation", "Value", Text)                           \
  X(StatisticsSamplingTime, "StatisticsSamplingTime", "Value", NumberTextDefault<5>)   \
  X(StatisticsFlushTime, "StatisticsFlushTime", "Value", NumberTextDefault<120>)       \
  X(StatisticsCollectRequestsInfo, "StatisticsCollectRequestsInfo", "IsChecked", TextFlag) \
  X(StatisticsCollectSystemInfo, "StatisticsCollectSystemInfo", "IsChecked", TextFlag) \
  X(StatisticsCollectSessionsInfo, "StatisticsCollectSessionsInfo", "IsChecked", TextFlag) \
  X(ThreadLogThreshold, "ThreadLogThreshold", "Value", NumberText)                     \
  X(HangRequestTime, "HangRequestTime", "Value", NumberText)                           \
  X(LongRequestTime, "LongRequestTime", "Value", NumberText)                           \
  X(QxKVTRequestThreshold, "QxKVTRequestThreshold", "Value", NumberText)               \
  X(ReportMailBodyHtml, "reportmailbodyhtml", "Value", Text)                           \
  X(AddHttpHeaders, "AddHttpHeaders", "IsChecked", TextFlag)

namespace vrn_features {
// Result types of the getters by kind.
using TextFlag = bool;
using Text = const std::string&;
using TextCopy = std::string;
using NumberText = int;
template <int D>
using NumberTextDefault = int;
}  // namespace vrn_features

const CNameId& ApplicationFeaturesId();
const CNameId& ReportMailBodyHtmlId();
// User.ApplicationFeatures
const CNamePath& ApplicationFeaturesPath();

#define VRN_DECLARE_FEATURE(name, word, leaf, kind) \
  const CNamePath& name##Path();                    \
  vrn_features::kind Get##name();
VRN_APPLICATION_FEATURES(VRN_DECLARE_FEATURE)
#undef VRN_DECLARE_FEATURE

// ---- Generic access by feature id.

// Clears `out`, then appends the id of every child of User.ApplicationFeatures
// in the tree's order; nothing (and no record) when the directory is missing.
void ListFeatureEntries(std::vector<CNameId>& out);
// The text at User.ApplicationFeatures.<feature>.IsChecked equals "1".
bool IsFeatureChecked(const CNameId& feature);
// The text at User.ApplicationFeatures.<feature>.value.
const std::string& GetFeatureValue(const CNameId& feature);

// ---- Extra HTTP headers (AddHttpHeader1 to AddHttpHeader10).

// The key paths of the header settings, three per header in the order
// AddHttpHeader<i>.IsChecked, AddHttpHeader<i>Name.Value,
// AddHttpHeader<i>Value.Value. Built for headers 1 to n by the first call
// that finds the list empty; later calls return it unchanged, whatever n.
const std::vector<CNamePath>& AddHttpHeaderPaths(int n);

// The header lines "<name>:<value>" of every header that is switched on
// (IsChecked holds the text "1") and has a name, in header order. The lines
// are rebuilt only when a setting they depend on changed since the last
// call. A header whose name or value holds CR or LF never becomes a line:
// it is left out with one record at the rebuild. The master switch
// AddHttpHeaders is not consulted here (see GetAddHttpHeaders).
const std::vector<std::string>& GetAddHttpHeaderLines();
