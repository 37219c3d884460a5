// Update list figures: the XML wrapper building, reading and writing an
// update list of N entries.
//   xml_bench write N FILE        builds N entries, writes them, prints ms
//   xml_bench readwrite FILE OUT  reads FILE (fresh process), walks every
//                                 entry, adds one, writes OUT; prints ms
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "xml_doc/xml_doc.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// User plus system CPU time of the process so far, in ms; the difference of two readings is the
// CPU spent between them.
double CpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// One entry as the configuration builder writes it.
void AddEntry(CXmlElem& root, int i) {
  // The values vary with i so that the entries differ: i = 12 gives old_value 35, value 61,
  // host-12 and floor12.
  CXmlElem* update = root.CreateElem("update");
  const std::string n = std::to_string(i);
  update->SetAttr("name", "timeout" + n);
  update->SetAttr("display_name", "Time-out of printer " + n);
  update->SetAttr("old_value", std::to_string(30 + i % 7));
  update->SetAttr("value", std::to_string(60 + i % 11));
  update->SetAttr("computername", "host-" + std::to_string(i % 50) + ".example.net");
  CXmlElem* attributes = update->CreateElem("attributes");
  CXmlElem* file = attributes->CreateElem("attribute");
  file->SetAttr("name", "ini_file");
  file->SetText("reports_main.ini");
  CXmlElem* section = attributes->CreateElem("attribute");
  section->SetAttr("name", "ini_section");
  section->SetText("printers/floor" + std::to_string(i % 20) + "/prn" + n);
}

// Timing starts before the CXmlDoc is built, so the build figure also covers starting the XML
// library in this process; the CPU figure covers build and write together.
int Write(int n, const std::string& path) {
  auto t0 = Clock::now();
  double c0 = CpuMs();
  CXmlDoc doc;
  doc.CreateDoc("updatelist");
  for (int i = 0; i < n; ++i) AddEntry(doc, i);
  auto t1 = Clock::now();
  doc.WriteXml(path);
  auto t2 = Clock::now();
  std::printf("wrapper build %d entries: %.1f ms, write: %.1f ms (cpu total %.1f ms)\n", n,
              Ms(t0, t1), Ms(t1, t2), CpuMs() - c0);
  return 0;
}

// The walk copies every entry's attributes into a map and sums the lengths of the value
// attributes, so that each entry is really read; an entry without a value counts zero.
int ReadWrite(const std::string& in, const std::string& out) {
  auto t0 = Clock::now();
  double c0 = CpuMs();
  CXmlDoc doc;
  doc.ReadXml(in);
  auto t1 = Clock::now();
  size_t entries = 0, bytes = 0;
  CXmlNodeIterator it;
  doc.GetChildsIter(it);
  // Counts the root's child elements, so entries is also the index of the added entry: a file made
  // by write N gets entry N.
  for (; it.HasMore(); it.Next(), ++entries) {
    std::map<std::string, std::string> attributes;
    it.Current()->GetAllAttr(attributes);
    bytes += attributes["value"].size();
  }
  // The document is passed as the element it derives from, so the entry goes under the read
  // document's root element.
  AddEntry(doc, static_cast<int>(entries));
  auto t2 = Clock::now();
  doc.WriteXml(out);
  auto t3 = Clock::now();
  std::printf("wrapper read: %.1f ms, walk+add: %.1f ms, write: %.1f ms, total %.1f ms wall, "
              "%.1f ms cpu, %zu entries (%zu value bytes)\n",
              Ms(t0, t1), Ms(t1, t2), Ms(t2, t3), Ms(t0, t3), CpuMs() - c0, entries, bytes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Only CXmlDocException is caught; a wrong mode or argument count falls through to the usage
  // line and exit code 2.
  try {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 4) return Write(std::atoi(argv[2]), argv[3]);
    if (mode == "readwrite" && argc == 4) return ReadWrite(argv[2], argv[3]);
  } catch (const CXmlDocException& e) {
    std::fprintf(stderr, "xml_bench: %s\n", e.GetMessage().c_str());
    return 1;
  }
  std::fprintf(stderr, "usage: xml_bench write N FILE | readwrite FILE OUT\n");
  return 2;
}
