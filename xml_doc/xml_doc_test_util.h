// What the XML wrapper's tests share: the message an action fails with,
// and the golden file of the writer.
#pragma once

#include <functional>
#include <string>

#include "xml_doc/xml_doc.h"

// The message of the CXmlDocException that action throws, or
// "(no exception)".
inline std::string XmlErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const CXmlDocException& e) {
    return e.GetMessage();
  }
  return "(no exception)";
}

// testdata/golden.xml: the bytes the writer writes for the document
// BuildGoldenDocument (tree_writer_test.cpp) builds.
inline std::string XmlGoldenPath() { return std::string(VRN_SOURCE_ROOT) + "/xml_doc/testdata/golden.xml"; }
