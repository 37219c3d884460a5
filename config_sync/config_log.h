// The error record of a failed store or platform call, shared by the
// loaders, the savers and the configuration context: the source at
// severity 1, raised to `severity`, the catalog text of `id`, then the
// error's text, code, severity and place, in that order. The code,
// severity and place are for the log file: the console shows the texts.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "platform/osl/log.h"
#include "platform/osl/message.h"
#include "platform/osl/vrn_error.h"
#include "settings/attribute.h"

inline void LogStoreErrorRecord(const char* source, int severity, std::string_view id, const VRNError& error) {
  CLogMsg log(source, "", LogSeverity(1));
  std::string details = std::to_string(error.Code()) + " " + std::to_string(error.Severity());
  if (const std::string where = error.Where(); !where.empty()) details += " " + where;
  log << LogSeverity(severity) << Message("")[id].Text() << error.What() << LogDetail(details) << std::flush;
}

// A settings tree loaded from the store without record types (MetaData):
// the settings of `whose` ("process qx", "component ...") have never been
// uploaded, and an attribute file of it would hold nothing. One record
// ZTLQXS1228E under `source` names the file that is not written and says
// how the settings get there; false then, true when the tree has them.
inline bool HasUploadedSettings(const CAttribute& tree, const char* source, const std::string& whose,
                                const std::string& path) {
  static const CNameId metadata("MetaData");
  if (tree.FindChild(metadata)) return true;
  CLogMsg log(source, "", LogSeverity(1));
  log << LogSeverity(3)
      << (Message("")["ZTLQXS1228E"] << path
                                     << "(the store holds no uploaded settings of " + whose +
                                            " yet; ztl-vrn-qx-initialization csinit uploads them)")
             .Text()
      << std::flush;
  return false;
}
