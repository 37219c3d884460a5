// `cmake --install` into a temporary prefix: every program in bin/, the
// message catalog and the examples under share/ztl-vrn/, and the installed
// programs run the installed example as the README's first steps do.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/osl/sanitizers.h"
#include "test_support/test_support.h"

namespace fs = std::filesystem;

namespace {

bool IsExecutable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

TEST(Install, EveryProgramTheCatalogAndTheExamples) {
  VrnTempDir prefix;
  VrnRunResult install = VrnRun(VRN_CMAKE_COMMAND, {"--install", VRN_BINARY_ROOT, "--prefix", prefix.Path()});
  ASSERT_EQ(install.exit_code, 0) << install.out << install.err;

  const std::string bin = prefix.File("bin/");
  for (const char* program :
       {"ztl-vrn-qx-initialization", "ztl-vrn-qx-exportconfig", "ztl-vrn-qx-soapgw",
        "ztl-vrn-qx-statistics-reporting-cli", "ztl-vrn-build", "ztl-vrn-build_schema", "ztl-vrn-build-repinfo",
        "vrn-cs"}) {
    EXPECT_TRUE(IsExecutable(bin + program)) << program;
    // No program holds the folders it was built in (not in an error's
    // place, not in its debug information).
    // A sanitized build keeps the instrumentation's own source places,
    // which no prefix map reaches; it is a build for tests, not one to
    // install.
    if (kVrnSanitized) continue;
    const std::string bytes = VrnReadFile(bin + program);
    EXPECT_EQ(bytes.find(VRN_SOURCE_ROOT), std::string::npos) << program;
    EXPECT_EQ(bytes.find(VRN_BINARY_ROOT), std::string::npos) << program;
  }
  const std::string share = prefix.File("share/ztl-vrn/");
  EXPECT_EQ(VrnReadFile(share + "messages/general.msg"),
            VrnReadFile(std::string(VRN_SOURCE_ROOT) + "/resources/messages/general.msg"));
  for (const char* example : {"installation/connections.ini", "installation/seed.cs", "installation/qxinit.ini",
                              "installation/approot/messages/general.msg", "statistics/report.ini",
                              "statistics/requests.csv", "schema/qx_schema.ini", "repository/repositories.ini",
                              "build_tool/reports.ini"}) {
    EXPECT_TRUE(VrnFileExists(share + "examples/" + example)) << example;
  }

  // The first steps, with the installed programs on a copy of the
  // installed example installation.
  VrnTempDir work;
  const std::string inst = work.File("inst");
  fs::copy(share + "examples/installation", inst, fs::copy_options::recursive);
  ASSERT_EQ(VrnRun(bin + "vrn-cs", {"init", inst + "/store.db"}).exit_code, 0);
  VrnRunResult seeded = VrnRun(bin + "vrn-cs", {"load", inst + "/store.db", inst + "/seed.cs"});
  ASSERT_EQ(seeded.exit_code, 0) << seeded.err;
  fs::create_directories(inst + "/approot/config");
  fs::copy_file(inst + "/qxinit.ini", inst + "/approot/config/qxinit.ini");
  setenv("VRN_CONNECTION_FILE", (inst + "/connections.ini").c_str(), 1);
  setenv("VRN_LOG_FILE", work.File("log.txt").c_str(), 1);
  VrnRunResult csinit = VrnRun(bin + "ztl-vrn-qx-initialization", {"csinit"});
  unsetenv("VRN_LOG_FILE");
  EXPECT_EQ(csinit.exit_code, 0) << csinit.out << csinit.err << VrnReadFile(work.File("log.txt"));
  EXPECT_EQ(csinit.out, "Operation succeeded\n\n");
  VrnRunResult counter = VrnRun(bin + "vrn-cs", {"dump", inst + "/store.db", "qx-private-data/qx/counter"});
  EXPECT_NE(counter.out.find("value = i1"), std::string::npos) << counter.out << counter.err;
}

}  // namespace
