// The XML library's start and end for the process.
#pragma once

namespace vrn_xml {

// Starts the XML library on the first call in the process; it is
// terminated at process exit. Throws CXmlDocException when it cannot start.
void StartXmlLibrary();

// Makes sure that the library, once started, ends only after an object
// made after this call: called by every object that may start it later
// and hold the library's objects until its own end (a document and its
// reader), so that none of them outlives the library at exit. Starts
// nothing.
void KeepXmlLibraryBeyond();

}  // namespace vrn_xml
