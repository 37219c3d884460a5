/*
 * Tests that Init records the command line and name only for complete input, and that usage lists
 * registered lines in order.
 */
#include "platform/app/simple_application.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(SimpleApplication, InitParsesTheCommandLineAndKeepsTheName) {
  const char* argv[] = {"prog", "out", "-mode=ini", "-v"};
  VRNSimpleApplication app;
  ASSERT_TRUE(app.Init(4, argv, "qx_export_config"));
  EXPECT_TRUE(app.IsInitialized());
  EXPECT_EQ(app.GetApplicationName(), "qx_export_config");
  EXPECT_EQ(app.GetProgramName(), "prog");
  // Count leaves out argv[0]: four entries give three arguments.
  EXPECT_EQ(app.GetCommandLine().Count(), 3u);
  EXPECT_EQ(app.GetCommandLine().GetOptionValue("-mode"), "ini");
  EXPECT_TRUE(app.GetCommandLine().HasOption("-v"));
}

TEST(SimpleApplication, InitRefusesMissingArgumentsAndNames) {
  const char* good[] = {"prog", "a"};
  const char* hole[] = {"prog", nullptr};
  struct Case {
    int argc;
    const char* const* argv;
    const char* name;
  } cases[] = {{0, good, "x"}, {2, nullptr, "x"}, {2, hole, "x"}, {2, good, ""}};
  for (const Case& c : cases) {
    VRNSimpleApplication app;
    EXPECT_FALSE(app.Init(c.argc, c.argv, c.name));
    EXPECT_FALSE(app.IsInitialized());
    // A refused Init leaves the command line empty.
    EXPECT_EQ(app.GetCommandLine().Count(), 0u);
  }
}

TEST(SimpleApplication, UsageListsTheRegisteredLines) {
  const char* argv[] = {"tool"};
  VRNSimpleApplication app;
  ASSERT_TRUE(app.Init(1, argv, "tool_app"));
  app.AddUsageLine("-a=<value>  first");
  app.AddUsageLine("-b          second");
  std::ostringstream out;
  app.WriteUsage(out);
  EXPECT_EQ(out.str(), "Usage: tool\n\t-a=<value>  first\n\t-b          second\n");
}
