// The initialization command against real attribute files: what csload
// writes, csinit reads back unchanged; files that are no attribute files,
// or that hold values the format cannot carry, are refused with the store
// left as it was; a failed standard output or too little memory is a
// failure, never an abort or a success.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "initialization/e2e/init_e2e_support.h"
#include "platform/osl/sanitizers.h"

namespace fs = std::filesystem;

namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("no " + from);
  return text.replace(at, from.size(), to);
}

// The store dump without the upload counter, which every csinit raises.
std::string WithoutCounter(const std::string& dump) {
  std::string out;
  std::istringstream lines(dump);
  std::string line;
  bool in_counter = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] == '[') in_counter = line.find("/counter]") != std::string::npos;
    if (!in_counter) out += line + "\n";
  }
  return out;
}

// The initialization command through the shell: `limits` runs first
// ("ulimit -v ..."), `redirect` follows the command ("> /dev/full").
VrnRunResult InitThroughShell(InitInstallation& site, const std::string& limits, const std::string& args,
                              const std::string& redirect) {
  site.UseEnvironment();
  std::error_code ignored;
  fs::remove(site.LogPath(), ignored);
  std::string script = limits + "\nexec \"$0\" " + args + " " + redirect;
  return VrnRun("/bin/sh", {"-c", script, VRN_INIT_PROGRAM});
}

TEST(AttributeFileE2E, ABlankDateSeparatorSurvivesCsLoadAndCsInit) {
  InitInstallation site;
  std::string text = VrnReadFile(ExampleQxInit());
  VrnWriteFile(site.File("blank.ini"), Replaced(text, "currentdateseparator = -\n", "currentdateseparator =  \n"));
  site.InstallQxInit(site.File("blank.ini"));
  ASSERT_EQ(site.Init({"csinit"}).exit_code, 0) << site.LogText();
  std::string stored = site.StoreDump();
  EXPECT_NE(stored.find("\ncurrentdateseparator = s \n"), std::string::npos) << stored;

  // csload writes the blank back; an unedited csinit changes nothing.
  ASSERT_EQ(site.Init({"csload"}).exit_code, 0) << site.LogText();
  std::string written = VrnReadFile(site.QxInitPath());
  EXPECT_NE(written.find("\ncurrentdateseparator =  \n"), std::string::npos);
  ASSERT_EQ(site.Init({"csinit"}).exit_code, 0) << site.LogText();
  EXPECT_EQ(WithoutCounter(site.StoreDump()), WithoutCounter(stored));
  ASSERT_EQ(site.Init({"csload"}).exit_code, 0) << site.LogText();
  EXPECT_EQ(VrnReadFile(site.QxInitPath()), written);
}

// An editor's byte-order mark before the first line of the attribute
// file, or of the connection file, changes nothing: the first group of
// each is read.
TEST(AttributeFileE2E, AByteOrderMarkBeforeTheFirstLineIsSkipped) {
  auto from_first_group = [](std::string text) { return text.substr(text.find("\n[") + 1); };
  const std::string qxinit = from_first_group(VrnReadFile(ExampleQxInit()));
  ASSERT_EQ(qxinit.rfind("[general]\n", 0), 0u);
  std::vector<std::string> stored;
  for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
    InitInstallation site;
    const std::string connections = from_first_group(VrnReadFile(site.File("connections.ini")));
    ASSERT_EQ(connections.rfind("[qx]\n", 0), 0u);
    VrnWriteFile(site.File("connections.ini"), mark + connections);
    VrnWriteFile(site.File("qxinit.ini"), mark + qxinit);
    site.InstallQxInit(site.File("qxinit.ini"));
    VrnRunResult run = site.Init({"csinit"});
    ASSERT_EQ(run.exit_code, 0) << run.err << site.LogText();
    stored.push_back(site.StoreDump());
  }
  EXPECT_EQ(stored[1], stored[0]);
  EXPECT_NE(stored[0].find("\nqxhost = sqx1.example.test\n"), std::string::npos) << stored[0];
}

TEST(AttributeFileE2E, CsInitRefusesFilesThatAreNoAttributeFiles) {
  const std::vector<std::string> files = {
      "", "hello world\n", "{\"qxhost\": \"sqx1.example.test\", \"recordtype\": \"metadata\"}\n",
      std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0", 24),
  };
  InitInstallation site;
  std::string before = site.StoreDump();
  for (const std::string& file : files) {
    VrnWriteFile(site.QxInitPath(), file);
    VrnRunResult run = site.Init({"csinit"});
    EXPECT_EQ(run.exit_code, 255) << file;
    EXPECT_EQ(run.out, "") << file;
    EXPECT_EQ(site.LogCount("ZTLQXS2208E"), 1) << file << site.LogText();
    EXPECT_EQ(site.StoreDump(), before) << file;
  }
}

TEST(AttributeFileE2E, CsInitRefusesAValueWithAControlByte) {
  InitInstallation site;
  std::string text = VrnReadFile(ExampleQxInit());
  size_t at = text.find("\nproxypassword = ");
  ASSERT_NE(at, std::string::npos);
  size_t end = text.find('\n', at + 1);
  std::string before = site.StoreDump();
  for (const std::string spoiled : {"proxy\rpass-123", "proxy\x1bpass-123"}) {
    std::string file = text.substr(0, at + 1) + "proxypassword = " + spoiled + text.substr(end);
    VrnWriteFile(site.QxInitPath(), file);
    VrnRunResult run = site.Init({"csinit"});
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(site.LogCount("ZTLQXS2208E"), 1) << site.LogText();
    EXPECT_EQ(site.LogCount("proxypassword"), 1) << site.LogText();
    EXPECT_EQ(site.LogText().find("pass-123"), std::string::npos) << site.LogText();
    EXPECT_EQ(site.StoreDump(), before);
  }
}

// Two records whose names differ only in "-" and "_" would be one node to
// the settings (the lookup finds "a-b" for "a_b"): csinit refuses the file
// with one record naming both and writes nothing.
TEST(AttributeFileE2E, CsInitRefusesSectionsThatDifferOnlyInDashAndUnderscore) {
  InitInstallation site;
  const std::string en = "[en]\nrecordtype = language\n";
  const std::string pair = "[a-b]\nrecordtype = language\ndisplay = Dash\n\n"
                           "[a_b]\nrecordtype = language\ndisplay = Under\n\n";
  VrnWriteFile(site.QxInitPath(), Replaced(VrnReadFile(ExampleQxInit()), en, pair + en));
  const std::string before = site.StoreDump();
  VrnRunResult run = site.Init({"csinit"});
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(site.LogCount("ZTLQXS2208E"), 1) << site.LogText();
  EXPECT_EQ(site.LogCount("\"a-b\" and \"a_b\" differ only in \"-\" and \"_\""), 1) << site.LogText();
  EXPECT_EQ(site.StoreDump(), before);
}

TEST(AttributeFileE2E, DumpToAFullStandardOutputFails) {
  InitInstallation site;
  VrnRunResult run = InitThroughShell(site, "", "dump", "> /dev/full");
  EXPECT_EQ(run.exit_code, 255) << run.err << site.LogText();
}

TEST(AttributeFileE2E, CsInitOutOfMemoryIsItsFailure) {
  if (kVrnSanitized) GTEST_SKIP() << "an address-space limit and the sanitizers do not mix";
  InitInstallation site;
  std::string before = site.StoreDump();
  // A sparse file far larger than the address space the command may use.
  {
    std::ofstream out(site.QxInitPath(), std::ios::binary);
    out << VrnReadFile(ExampleQxInit());
  }
  fs::resize_file(site.QxInitPath(), 2ull << 30);
  VrnRunResult run = InitThroughShell(site, "ulimit -v 400000", "csinit", "");
  EXPECT_EQ(run.exit_code, 255) << run.err << site.LogText();
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(site.LogCount("ZTLQXS2208E"), 1) << site.LogText();
  EXPECT_EQ(site.StoreDump(), before);
}

}  // namespace
