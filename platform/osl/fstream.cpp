/*
 * Maps the layer's numeric modes onto binary std::fstream modes before opening.
 */
#include "platform/osl/fstream.h"

void Osl_Fstream::open(const std::string& name, int mode) {
  std::ios_base::openmode m = std::ios::binary;
  switch (mode) {
    case kInput: m |= std::ios::in; break;
    case kOutput: m |= std::ios::out | std::ios::trunc; break;
    case kInputOutput: m |= std::ios::in | std::ios::out; break;
    case kAppend: m |= std::ios::out | std::ios::app; break;
    default:
      // An unknown mode closes any file still open and sets failbit, so the stream reads as
      // failed.
      if (is_open()) close();
      setstate(std::ios::failbit);
      return;
  }
  std::fstream::open(name, m);
}
