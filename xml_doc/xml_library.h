// The XML library's start and end for the process.
#pragma once

namespace vrn_xml {

// Starts the XML library on the first call in the process; it is
// terminated at process exit. Throws CXmlDocException when it cannot start.
void StartXmlLibrary();

}  // namespace vrn_xml
