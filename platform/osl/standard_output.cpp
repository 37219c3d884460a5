/*
 * Reports standard-output failures: a flush exposes buffered write errors, and the message reaches
 * stderr through one fwrite.
 */
#include "platform/osl/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>

bool StandardOutputWritten() {
  // Flushing first means the stream's state also covers text still buffered.
  std::cout.flush();
  return static_cast<bool>(std::cout);
}

void SayStandardOutputFailed(std::string_view done) {
  std::string line = std::string(program_invocation_short_name) + ": " + std::string(kCannotWriteStandardOutput);
  if (!done.empty()) line += "; " + std::string(done);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
