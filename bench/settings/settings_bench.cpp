// Attribute file and name table figures.
//   settings_bench write N FILE   builds N records, saves them, prints ms
//   settings_bench read FILE      reads the file (fresh process), prints ms
//   settings_bench save N FILE    builds N records and saves them, quietly
//   settings_bench load FILE      reads the file once, quietly
//   settings_bench rows FILE      reads the file, prints "section|name|value"
//                                 for every leaf two levels down
//   settings_bench names          name-table lookups per second, 1/2/8 threads
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "settings/attribute_file.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// User and system CPU time of the process so far, in ms: steadier than wall
// time on a loaded machine.
double CpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

CDirectory* BuildTree(int n) {
  auto* root = new CDirectory();
  CAttribute* t = root->AddDirectory("MetaData")->AddDirectory("printer");
  t->AddLeaf("Path", "User.Printers");
  t->AddLeaf("CommentNo", 1.0);
  t->AddLeaf("Comment1", "Printers of the site");
  const char* attrs[][2] = {{"Host", "String"}, {"Port", "Int"}, {"Tray", "Int"},
                            {"Queue", "String"}, {"Timeout", "Int"}};
  t->AddLeaf("AttrNo", 5.0);
  for (int i = 0; i < 5; ++i) {
    CAttribute* a = t->AddDirectory(CNameId("Attr" + std::to_string(i + 1)));
    a->AddLeaf("Name", attrs[i][0]);
    a->AddLeaf("Type", attrs[i][1]);
  }
  CAttribute* dir = root->GetOrCreateDirectoryPath(CNamePath("User.Printers"));
  char name[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(name, sizeof name, "printer%07d", i);
    CAttribute* r = dir->AddDirectory(CNameId(name));
    r->AddLeaf("RecordType", "printer");
    r->AddLeaf("host", std::string("lp-") + std::to_string(i) + ".example.net");
    r->AddLeaf("port", double(515 + i % 100));
    r->AddLeaf("tray", double(i % 3));
    r->AddLeaf("queue", "main queue");
    r->AddLeaf("timeout", double(30 + i % 7));
  }
  return root;
}

int Write(int n, const char* file) {
  auto t0 = Clock::now();
  CDirectory* root = BuildTree(n);
  auto t1 = Clock::now();
  double c1 = CpuMs();
  bool ok = CAttributeFile::SaveToPath(*root, file);
  auto t2 = Clock::now();
  double c2 = CpuMs();
  std::printf("build %d records: %.1f ms; write: %.1f ms wall, %.1f ms cpu%s\n", n, Ms(t0, t1), Ms(t1, t2),
              c2 - c1, ok ? "" : " (FAILED)");
  return ok ? 0 : 1;
}

int Read(const char* file) {
  double c0 = CpuMs();
  auto t0 = Clock::now();
  CDirectory root;
  bool ok = CAttributeFile::LoadFromFile(file, root);
  auto t1 = Clock::now();
  double c1 = CpuMs();
  CDirectory again;
  CAttributeFile::LoadFromFile(file, again);  // names interned already
  auto t2 = Clock::now();
  const CAttribute* dir = root.FindPath(CNamePath("user.printers"));
  std::printf("read: %.1f ms wall, %.1f ms cpu (again, names known: %.1f ms wall), %zu records%s\n", Ms(t0, t1),
              c1 - c0, Ms(t1, t2),
              dir ? dir->GetChildCount() : size_t(0), ok ? "" : " (FAILED)");
  return ok ? 0 : 1;
}

int Save(int n, const char* file) {
  CDirectory* root = BuildTree(n);
  return CAttributeFile::SaveToPath(*root, file) ? 0 : 1;
}

int Load(const char* file) {
  CDirectory root;
  return CAttributeFile::LoadFromFile(file, root) ? 0 : 1;
}

// Every leaf below the directories below the directories of the root: the
// records of the file (the metadata too), in the tree's order.
int Rows(const char* file) {
  CDirectory root;
  if (!CAttributeFile::LoadFromFile(file, root)) return 1;
  std::string out;
  auto rows = [&out](const CAttribute& record) {
    for (const CAttribute* leaf : record.Children()) {
      if (leaf->IsDirectory()) continue;
      out += record.GetName();
      out += '|';
      out += leaf->GetName();
      out += '|';
      std::string text;
      double number = 0;
      if (record.GetChildString(leaf->GetNameId(), text)) {
        out += text;
      } else if (record.GetChildNumber(leaf->GetNameId(), number)) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.17g", number);
        out += buffer;
      }
      out += '\n';
    }
  };
  for (const CAttribute* top : root.Children()) {
    for (const CAttribute* level : top->Children()) {
      for (const CAttribute* record : level->Children()) {
        if (record->IsDirectory()) rows(*record);
      }
      if (level->IsDirectory()) rows(*level);
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

int Names() {
  constexpr int kNames = 100000;
  std::vector<std::string> texts;
  for (int i = 0; i < kNames; ++i) texts.push_back("Setting.Name." + std::to_string(i));
  for (const auto& t : texts) CNameId id(t);
  for (int threads : {1, 2, 8}) {
    constexpr int kPerThread = 2000000;
    std::atomic<int64_t> sink{0};
    auto t0 = Clock::now();
    std::vector<std::thread> pool;
    for (int th = 0; th < threads; ++th) {
      pool.emplace_back([&, th] {
        int64_t sum = 0;
        for (int i = 0; i < kPerThread; ++i) sum += CNameId(texts[(i * 31 + th * 7) % kNames], false).GetNumber();
        sink += sum;
      });
    }
    for (auto& p : pool) p.join();
    double secs = Ms(t0, Clock::now()) / 1000;
    std::printf("name lookups, %d thread%s: %.2f M/s total\n", threads, threads > 1 ? "s" : "",
                threads * double(kPerThread) / secs / 1e6);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "write" && argc == 4) return Write(std::atoi(argv[2]), argv[3]);
  if (mode == "read" && argc == 3) return Read(argv[2]);
  if (mode == "save" && argc == 4) return Save(std::atoi(argv[2]), argv[3]);
  if (mode == "load" && argc == 3) return Load(argv[2]);
  if (mode == "rows" && argc == 3) return Rows(argv[2]);
  if (mode == "names") return Names();
  std::fprintf(stderr, "usage: settings_bench write N FILE | read FILE | save N FILE | load FILE | rows FILE | names\n");
  return 2;
}
