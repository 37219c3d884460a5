#include "platform/osl/batch_heap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/osl/sanitizers.h"

namespace {

// The process's resident set in bytes.
long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// True when a mapping of the process carries the huge-page advice.
bool HasHugePageAdvice() {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  while (std::getline(smaps, line)) {
    if (line.rfind("VmFlags:", 0) == 0 && line.find(" hg") != std::string::npos) return true;
  }
  return false;
}

// Run in a child process: the heap settings are the process's own.
void HeapCheck() {
  const long before = ResidentBytes();
  VrnUseBatchHeap();
  // The block offered for huge pages is not touched: the run's resident
  // set stays what it uses.
  if (ResidentBytes() - before > (4L << 20)) std::_Exit(1);
  // The heap serves what follows as before.
  const size_t size = 32u << 20;
  char* data = static_cast<char*>(std::malloc(size));
  if (data == nullptr) std::_Exit(2);
  std::memset(data, 'x', size);
  if (data[size - 1] != 'x') std::_Exit(3);
  std::free(data);
  std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string mode;
  std::getline(thp, mode);
  if (mode.find("[never]") == std::string::npos && !mode.empty() && !HasHugePageAdvice()) std::_Exit(4);
  std::_Exit(0);
}

TEST(BatchHeapTest, OffersHugePagesWithoutTouchingThem) {
  if (kVrnAddressSanitizer) GTEST_SKIP() << "the address sanitizer brings its own heap, which the settings do not reach";
  EXPECT_EXIT(HeapCheck(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
