/*
 * Tests the process configuration against a temporary store seeded from the example installation.
 * For each test the fixture copies the connection file and builds the store by running the store
 * program's init and load commands. The tests go from the process connector to a loaded
 * configuration, then through properties, items, groups, attributes and log settings. They end
 * with the failure paths for unknown components, missing stores and missing entries.
 */
#include "platform/rb/process_config.h"

#include <gtest/gtest.h>

#include "platform/osl/log.h"
#include "platform/rb/key.h"
#include "platform/rb/process_connector.h"
#include "platform/rb/rb_error.h"
#include "platform/rb/test_support.h"

namespace {

const char kQuillexId[] = "/ZTL_Software/vrnkel/Config/configurations/qx/qxmain";

// The example installation: its connection file beside a store seeded
// with its seed file.
class ProcessConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // VRN_SOURCE_ROOT locates the example installation in the source tree, so every run starts
    // from the same seed.
    std::string example = std::string(VRN_SOURCE_ROOT) + "/examples/installation";
    // The connection file is copied rather than used in place, so a test that rewrites it leaves
    // the example intact. The first test checks that the store it names is the store.db made
    // beside it.
    VrnWriteFile(connection_file_, VrnReadFile(example + "/connections.ini"));
    // ASSERT stops the test when the store cannot be made or seeded; the load's error output is
    // printed on failure.
    ASSERT_EQ(VrnRun(VRN_CS_PROGRAM, {"init", dir_.File("store.db")}).exit_code, 0);
    VrnRunResult load = VrnRun(VRN_CS_PROGRAM, {"load", dir_.File("store.db"), example + "/seed.cs"});
    ASSERT_EQ(load.exit_code, 0) << load.err;
  }
  VrnTempDir dir_;
  // Declared after dir_, so it is initialized from a temporary directory that already exists.
  std::string connection_file_ = dir_.File("connections.ini");
};

}  // namespace

TEST_F(ProcessConfigTest, TheConnectorFindsTheProcessConfigurationOfItsComponent) {
  VRNRBProcessConnector connector("qx", connection_file_);
  EXPECT_EQ(connector.GetComponentID().GetText(), kQuillexId);
  EXPECT_EQ(connector.GetConnection().GetStorePath(), dir_.File("store.db"));
  EXPECT_EQ(connector.GetConnection().GetConnectionType(), 0);

  VRNRB_ProcessConfiguration process(connector.GetComponentID(), connector.GetConnection());
  process.Load();
  EXPECT_EQ(process.GetProperty("name").ToString(), "qx");
  // Get throws for an absent item, so "proxy-name" must exist in the seed even though its value is
  // empty.
  EXPECT_EQ(process.Get("csrefreshtime").ToLong(), 600);
  EXPECT_EQ(process.Get("Date-Format").ToString(), "dd-mm-yyyy");
  EXPECT_TRUE(process.Get("proxy-name").IsEmpty());
  EXPECT_THROW(process.Get("no-such-item"), VRNRBexception);
  EXPECT_THROW(process.GetProperty("no-such-property"), VRNRBexception);

  // The value is written through the first object and read through a second object on a fresh
  // store connection that never calls Load. This shows the value reached the store and Get loads
  // on first use.
  process.Set("qx-port", VRNRBValue(7100.0));
  VRNRB_ProcessConfiguration reread(VRNRB_ComponentID(kQuillexId), VRNConnection::OpenStore(dir_.File("store.db")));
  EXPECT_EQ(reread.Get("qx-port").ToLong(), 7100) << "loads on first use";
}

TEST_F(ProcessConfigTest, GroupsWalkItemsAndAttributesInStoreOrder) {
  VRNConnection connection = VRNConnection::OpenEntry("qx", connection_file_);
  VRNRB_ProcessConfiguration process(VRNRB_ComponentID(kQuillexId), connection);
  process.Load();
  VRNRB_ProcessConfigurationGroup group = process.GetGroup("transformers");
  std::vector<std::string> items;
  for (auto it = group.Begin(); it != group.End(); ++it) items.push_back(it->GetName());
  EXPECT_EQ(items, (std::vector<std::string>{"pdf2html", "pdf2txt"}));

  const VRNRB_ProcessConfigurationItem& first = *group.Begin();
  std::vector<std::string> attributes;
  for (auto it = first.AttributeBegin(); it != first.AttributeEnd(); ++it) {
    attributes.push_back(it->first + "=" + it->second.ToString());
  }
  // The list is compared whole, so both the attributes and their store order are checked.
  EXPECT_EQ(attributes, (std::vector<std::string>{"from-extension=pdf", "in-mode=2", "default=1",
                                                  "display-name=HTML", "to-extension=html"}));

  // "err-timeout" has no slash and is found by searching the groups, while "tagicon/urgent" names
  // its group directly.
  EXPECT_EQ(process.GetItem("err-timeout").GetAttribute("LANGUAGE").ToString(), "en");
  EXPECT_EQ(process.GetItem("tagicon/urgent").GetAttribute("tag").ToString(), "urgent");
  EXPECT_THROW(process.GetItem("nothing"), VRNRBexception);
  EXPECT_THROW(process.GetGroup("nothing"), VRNRBexception);
  EXPECT_THROW(first.GetAttribute("nothing"), VRNRBexception);
}

TEST_F(ProcessConfigTest, LogConfigurationFeedsTheLog) {
  VRNRBKey log(VRNConnection::OpenEntry("qx", connection_file_),
               "/ZTL_Software/vrnkel/Config/process-configurations/qx/log/initialization");
  // The "file" setting is pointed into the temporary directory before the configuration reads it,
  // so the log file lies there.
  log.SetValue("file", VRNRBValue(dir_.File("init.log")));

  VRNRB_ProcessConfiguration process(VRNRB_ComponentID(kQuillexId),
                                     VRNConnection::OpenEntry("qx", connection_file_));
  Ini ini("", true);
  process.GetLogConfiguration(ini);
  EXPECT_EQ(ini.GetKeyValue("initialization", "file"), dir_.File("init.log"));
  // "level" comes from the seed, not from this test.
  EXPECT_EQ(ini.GetKeyValue("initialization", "level"), "1");
  // The ini filled by GetLogConfiguration is passed to the log's Load under the log's name.
  EXPECT_TRUE(CLog::Instance().Load(ini, "initialization"));
  EXPECT_EQ(CLog::Instance().File(), dir_.File("init.log"));
  // CLog is one process-wide instance, so its file is reset for the tests that follow.
  CLog::Instance().SetFile("");
}

TEST_F(ProcessConfigTest, UnknownComponentsAndStoresFailClearly) {
  VRNConnection connection = VRNConnection::OpenEntry("qx", connection_file_);
  VRNRB_ProcessConfiguration unknown(VRNRB_ComponentID("qx-none"), connection);
  EXPECT_THROW(unknown.Load(), VRNRBexception);
  // The test expects this upper-case path to reach the "qx" configuration, which GetProperty loads
  // without an explicit Load.
  VRNRB_ProcessConfiguration by_path(
      VRNRB_ComponentID("/ZTL_Software/vrnkel/Config/process-configurations/QX"), connection);
  EXPECT_EQ(by_path.GetProperty("name").ToString(), "qx");

  // The rewritten file points entry "qx" at a store that does not exist; the connector must throw
  // and must not create the file.
  VrnWriteFile(connection_file_, "[qx]\nstore = gone.db\ncomponent-id = x\n");
  EXPECT_THROW(VRNRBProcessConnector("qx", connection_file_), VRNError);
  EXPECT_FALSE(VrnFileExists(dir_.File("gone.db"))) << "opening never creates a store";
  // An entry the file does not contain also throws VRNError.
  EXPECT_THROW(VRNRBProcessConnector("configserver", connection_file_), VRNError);
}
