#include "config_sync/key_converter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_sync/rb_key_configuration.h"
#include "platform/osl/log_capture.h"
#include "platform/rb/rb.h"
#include "platform/rb/store.h"
#include "platform/rb/test_support.h"
#include "settings/attribute.h"

namespace {

// The tree and the records of one load of the process key "qx".
struct Load {
  std::string tree;
  std::vector<std::string> records;
};

// Makes the whole-subtree read fail at one step, and no more once it ends.
struct ReadFailure {
  explicit ReadFailure(int64_t step) { CAttributeVRNRBKeyConverter::FailSubtreeReadAtStep(step); }
  ~ReadFailure() { CAttributeVRNRBKeyConverter::FailSubtreeReadAtStep(-1); }
};

class SubtreeReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Values and subkeys in turn at several levels, records from values
    // that do not read (a bad number, an unknown stored type) in keys at
    // different depths, and a key whose place the tree holds as a leaf.
    VRNRBKey qx = VRNRBRootKey("qx-private-data", connection_).CreateSubkey("qx");
    qx.SetValue("top", VRNRBValue("sfirst"));
    qx.SetValue("badtop", VRNRBValue("i12abc"));
    VRNRBKey a = qx.CreateSubkey("a");
    a.SetValue("a1", VRNRBValue("i1"));
    a.SetValue("abad", VRNRBValue("ix"));
    a.SetValue("a2", VRNRBValue("stwo"));
    VRNRBKey x = a.CreateSubkey("x");
    a.SetValue("X", VRNRBValue("i5"));  // the name of a subkey
    x.SetValue("x1", VRNRBValue("i10"));
    x.SetValue("xbad", VRNRBValue("i1e999"));
    a.CreateSubkey("y").CreateSubkey("z").SetValue("deep", VRNRBValue("sbottom"));
    a.CreateSubkey("empty");
    VRNRBKey b = qx.CreateSubkey("b");
    b.SetValue("b1", VRNRBValue("i2"));
    b.SetValue("unread", VRNRBValue("s?"));
    b.CreateSubkey("under").SetValue("u", VRNRBValue("i3"));
    VRNRBKey clash = qx.CreateSubkey("clash");
    clash.SetValue("lost", VRNRBValue("s-"));
    clash.CreateSubkey("below").SetValue("lost", VRNRBValue("s-"));
    qx.CreateSubkey("c").SetValue("c1", VRNRBValue("slast"));
    qx.SetValue("tail", VRNRBValue("i4"));
    connection_.Store().Exec("UPDATE value SET type = 'unheard-of' WHERE name = 'unread'");
  }

  Load LoadTree() {
    LogCapture log;
    CRBKeyConfiguration keys;
    EXPECT_TRUE(keys.LoadConfiguration("qx", connection_));
    CDirectory tree;
    tree.SetValue(CNamePath("clash"), CStringValue("a leaf"), true);
    EXPECT_TRUE(keys.LoadToAttribute(tree));
    Load load;
    tree.Dump(load.tree, 1);
    for (const LogRecord& record : log.Records()) load.records.push_back(record.source + ": " + record.text);
    return load;
  }

  VrnTempDir dir_;
  VRNConnection connection_ = VrnMakeStore(dir_.File("store.db"));
};

}  // namespace

// Wherever the whole-subtree read fails, the key-by-key walk that takes
// over gives the same tree, in the same order (each key's subkeys, then
// its values), with each record once.
TEST_F(SubtreeReadTest, AReadFailingAtAnyStepGivesTheTreeAndRecordsOfAWholeRead) {
  const Load whole = LoadTree();
  ASSERT_EQ(whole.records.size(), 6u);  // badtop, abad, X, xbad, unread, clash
  ASSERT_NE(whole.tree.find("deep"), std::string::npos);
  // The subtree has 11 keys and 16 values: every step, and one past the
  // last, where the read does not fail at all.
  for (int64_t step = 0; step <= 27; ++step) {
    ReadFailure failure(step);
    const Load load = LoadTree();
    EXPECT_EQ(load.tree, whole.tree) << "failing at step " << step;
    EXPECT_EQ(load.records, whole.records) << "failing at step " << step;
  }
}

namespace {

// The same store with keys and values whose names differ only in "-" and
// "_" beside each other, at several levels.
class SiblingReadTest : public SubtreeReadTest {
 protected:
  void SetUp() override {
    SubtreeReadTest::SetUp();
    VRNRBKey qx = VRNRBRootKey("qx-private-data", connection_).GetSubkey("qx");
    VRNRBKey langs = qx.CreateSubkey("langs");
    VRNRBKey dash = langs.CreateSubkey("a-b");
    dash.SetValue("p_q", VRNRBValue("s1"));
    dash.SetValue("p-q", VRNRBValue("s2"));
    langs.CreateSubkey("a_b").SetValue("v", VRNRBValue("slost"));
    langs.CreateSubkey("c_d").CreateSubkey("e").SetValue("v", VRNRBValue("skept"));
    langs.CreateSubkey("c-d").SetValue("v", VRNRBValue("slost"));
    langs.SetValue("c-D", VRNRBValue("slost"));
    qx.SetValue("x-y", VRNRBValue("i1"));
    qx.SetValue("x_y", VRNRBValue("i2"));
  }
};

}  // namespace

// The later of each pair is left out with one record naming both, however
// the read goes: whole, or key by key from wherever the whole read fails.
TEST_F(SiblingReadTest, SiblingsThatDifferOnlyInDashAndUnderscoreAreLeftOutWhereverTheReadFails) {
  const Load whole = LoadTree();
  EXPECT_NE(whole.tree.find("\t\t\ta-b\r\n\t\t\t\tp_q - \"1\"\r\n"), std::string::npos) << whole.tree;
  EXPECT_NE(whole.tree.find("\t\t\tc_d\r\n\t\t\t\te\r\n\t\t\t\t\tv - \"kept\""), std::string::npos) << whole.tree;
  EXPECT_EQ(whole.tree.find("lost"), std::string::npos) << whole.tree;
  EXPECT_EQ(whole.tree.find("p-q"), std::string::npos) << whole.tree;
  EXPECT_EQ(whole.tree.find("x_y"), std::string::npos) << whole.tree;
  size_t clashes = 0;
  for (const std::string& record : whole.records) clashes += record.find("differs only in") != std::string::npos;
  EXPECT_EQ(clashes, 5u);  // p-q, a_b, c-d, the value c-D, x_y
  for (int64_t step = 0; step <= 60; ++step) {
    ReadFailure failure(step);
    const Load load = LoadTree();
    EXPECT_EQ(load.tree, whole.tree) << "failing at step " << step;
    EXPECT_EQ(load.records, whole.records) << "failing at step " << step;
  }
}
