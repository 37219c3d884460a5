/*
 * Tests CRBKeyConfiguration against a real store in a temporary folder. Each test either builds a
 * key tree under qx-private-data directly or writes a settings tree through LoadToCS. It then
 * checks the store text, the tree read back by LoadToAttribute, the log records and the change
 * counter. The fixture hands out the process key and a dump of the store. The helpers in the
 * anonymous namespace look tree nodes up by dotted path and throw when a node is missing or holds
 * another value type. The last test calls the converter's number text functions directly.
 */
#include "config_sync/rb_key_configuration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "config_sync/key_converter.h"
#include "platform/osl/log_capture.h"
#include "platform/rb/iterators.h"
#include "platform/rb/rb.h"
#include "platform/rb/test_support.h"
#include "platform/rb/cs_text.h"
#include "settings/attribute.h"

namespace {

class KeyTreeTest : public ::testing::Test {
 protected:
  // The file of the store the fixture opens; a second connection can open the same file to work in
  // a transaction of its own.
  std::string StorePath() const { return dir_.File("store.db"); }
  VRNRBKey ProcessKey(const std::string& process = "qx") const {
    // Opens qx-private-data/<process> on the fixture's connection, for reading back what a write
    // left in the store.
    return VRNRBRootKey("qx-private-data", connection_).GetSubkey(process);
  }
  std::string Dump(const std::string& path = "qx-private-data") const {
    // Only the store text is returned; the warnings stream is dropped.
    std::ostringstream out, warnings;
    VRNCSDump(connection_.Store(), {path}, out, warnings);
    return out.str();
  }

  // Reads the private tree of the process "qx" into `tree`.
  void LoadInto(CAttribute& tree) {
    // A fresh object per call, so its cached counter starts at -1; a failing assert ends only this
    // helper, not the calling test.
    CRBKeyConfiguration keys;
    ASSERT_TRUE(keys.LoadConfiguration("qx", connection_));
    ASSERT_TRUE(keys.LoadToAttribute(tree));
  }

  VrnTempDir dir_;
  VRNConnection connection_ = VrnMakeStore(dir_.File("store.db"));
};

// Looks a node up by dotted path; the tests pass mixed-case paths to trees whose names were read
// back in lower case, and the lookup still finds them.
const CAttribute* At(const CAttribute& root, const char* path) { return root.FindPath(CNamePath(path)); }

double NumberAt(const CAttribute& root, const char* path) {
  const CAttribute* node = At(root, path);
  // A missing node and a value of another type both throw, so a failed lookup ends the test with
  // an error naming the path instead of dereferencing null.
  const auto* v = node ? dynamic_cast<const CNumberValue*>(node->GetMyValue()) : nullptr;
  if (!v) throw std::runtime_error(std::string("no number at ") + path);
  return v->GetNumber();
}

std::string StringAt(const CAttribute& root, const char* path) {
  const CAttribute* node = At(root, path);
  const auto* v = node ? dynamic_cast<const CStringValue*>(node->GetMyValue()) : nullptr;
  if (!v) throw std::runtime_error(std::string("no string at ") + path);
  return v->GetString();
}

std::vector<std::string> ChildNames(const CAttribute& node) {
  std::vector<std::string> names;
  // Names come in the tree's child order, which is what the order tests compare.
  for (const CAttribute* child : node.Children()) names.push_back(child->GetName());
  return names;
}

}  // namespace

TEST_F(KeyTreeTest, ReadingAProcessNeverWrittenCreatesNothing) {
  CRBKeyConfiguration keys;
  // Before LoadConfiguration the process name is empty, so GetCounter finds no key and returns -1.
  EXPECT_EQ(keys.GetCounter(), -1);
  CDirectory tree;
  {
    // Inside a read transaction any write would throw.
    VRNRBTransaction read(connection_, VRNRBTransaction::Kind::kRead);
    ASSERT_TRUE(keys.LoadConfiguration("qx", connection_));
    ASSERT_TRUE(keys.LoadToAttribute(tree));
    // With no key, LoadToAttribute lays nothing and caches -1, so the counter equals the cache and
    // IsChanged is false.
    EXPECT_EQ(keys.GetCounter(), -1);
    EXPECT_FALSE(keys.IsChanged());
  }
  EXPECT_TRUE(tree.IsEmpty());
  EXPECT_FALSE(keys.HasKey());
  // Only the root key shows in the dump: the read made no process key.
  EXPECT_EQ(Dump(), "[qx-private-data]\n");

  // The first write makes the process key and the counter ("i0").
  ASSERT_TRUE(keys.LoadToCS(tree));
  EXPECT_TRUE(keys.HasKey());
  // The write raised the counter from -1 to 0 while the cache still holds -1, so the object sees
  // its own write as a change.
  EXPECT_TRUE(keys.IsChanged());
  EXPECT_EQ(Dump(), "[qx-private-data]\n\n[qx-private-data/qx]\n\n[qx-private-data/qx/counter]\nvalue = i0\n");
}

TEST_F(KeyTreeTest, NoKeyWithoutAProcessName) {
  LogCapture log;
  CRBKeyConfiguration keys;
  EXPECT_FALSE(keys.LoadConfiguration("", connection_));
  // LoadConfiguration logs exactly one record, at severity 3, with the function as the record's
  // source.
  EXPECT_EQ(log.CountContaining("ZTLQXS1237E"), 1u);
  EXPECT_EQ(log.Records()[0].source, "CRBKeyConfiguration::LoadConfiguration");
  EXPECT_EQ(log.Records()[0].severity, 3);
  CDirectory tree;
  // Every later call sees the empty process name. The loads return false and GetCounter returns
  // -1. IncrementCounter returns before touching the store, so no subkey with an empty name
  // appears.
  EXPECT_FALSE(keys.LoadToAttribute(tree));
  EXPECT_FALSE(keys.LoadToCS(tree));
  EXPECT_EQ(keys.GetCounter(), -1);
  keys.IncrementCounter();
  EXPECT_FALSE(VRNRBRootKey("qx-private-data", connection_).HasSubkey(""));
}

TEST_F(KeyTreeTest, NumbersAndStringsReadBackExactly) {
  struct Case {
    const char* name;
    double number;
    // The stored text is the type letter "i" followed by the shortest text that reads back as the
    // same double, e.g. 1.0/3 as sixteen threes.
    const char* stored;
  } numbers[] = {
      {"CSRefreshTime", 600, "i600"}, {"Ratio", 2.75, "i2.75"},  {"Tiny", 5e-05, "i5e-05"},
      {"Tenth", 0.1, "i0.1"},         {"Minus", -0.5, "i-0.5"},  {"Huge", 1e300, "i1e+300"},
      {"Zero", 0, "i0"},              {"Third", 1.0 / 3, "i0.3333333333333333"},
  };
  CDirectory tree;
  for (const Case& c : numbers) {
    CNamePath path("User.GeneralSettings");
    path.Append(c.name);
    ASSERT_TRUE(tree.SetValue(path, CNumberValue(c.number), true));
  }
  ASSERT_TRUE(tree.SetValue(CNamePath("User.GeneralSettings.QxHost"), CStringValue("Host.Example"), true));
  ASSERT_TRUE(tree.SetValue(CNamePath("User.GeneralSettings.Empty"), CStringValue(""), true));
  ASSERT_TRUE(tree.SetValue(CNamePath("User.GeneralSettings.Spaced"), CStringValue("  a = b ; c  "), true));

  CRBKeyConfiguration keys;
  ASSERT_TRUE(keys.LoadConfiguration("qx", connection_));
  ASSERT_TRUE(keys.LoadToCS(tree));

  // Key and value names are stored in lower case: "User.GeneralSettings.QxHost" lands as the value
  // qxhost of user/generalsettings.
  VRNRBKey general_key = ProcessKey().GetSubkey("user").GetSubkey("generalsettings");
  for (const Case& c : numbers) {
    EXPECT_EQ(general_key.GetValue(c.name).ToString(), c.stored) << c.name;
  }
  EXPECT_EQ(general_key.GetValue("qxhost").ToString(), "sHost.Example");
  // Strings carry the letter "s"; an empty string is the letter alone.
  EXPECT_EQ(general_key.GetValue("empty").ToString(), "s");

  CDirectory back;
  // Reading into a fresh tree brings the numbers back as numbers and the strings unchanged, spaces
  // and separators included.
  ASSERT_TRUE(keys.LoadToAttribute(back));
  for (const Case& c : numbers) {
    std::string path = std::string("User.GeneralSettings.") + c.name;
    EXPECT_EQ(NumberAt(back, path.c_str()), c.number) << c.name;
  }
  EXPECT_EQ(StringAt(back, "User.GeneralSettings.QxHost"), "Host.Example");
  EXPECT_EQ(StringAt(back, "User.GeneralSettings.Empty"), "");
  EXPECT_EQ(StringAt(back, "User.GeneralSettings.Spaced"), "  a = b ; c  ");
  // Nothing else comes back but the counter; a key's values are written in
  // the order of their names.
  EXPECT_EQ(ChildNames(back), (std::vector<std::string>{"user", "counter"}));
  // Eight numbers and three strings make eleven children.
  EXPECT_EQ(At(back, "User.GeneralSettings")->GetChildCount(), std::size(numbers) + 3);
  // csrefreshtime comes before empty although Empty was added to the tree later, because the
  // values follow name order.
  EXPECT_EQ(ChildNames(*At(back, "User.GeneralSettings"))[0], "csrefreshtime");
  EXPECT_EQ(ChildNames(*At(back, "User.GeneralSettings"))[1], "empty");
}

TEST_F(KeyTreeTest, ValuesThatAreNotOursAreSkippedAndBadNumbersLogged) {
  // The store is filled directly, with value texts the converter did not write.
  VRNRBKey key = VRNRBRootKey("qx-private-data", connection_).CreateSubkey("qx");
  key.SetValue("good", VRNRBValue("i42"));
  key.SetValue("plain", VRNRBValue(7.0));           // a double value: text "7"
  key.SetValue("other", VRNRBValue("x-ray"));
  key.SetValue("nothing", VRNRBValue(""));
  key.SetValue("word", VRNRBValue("inone"));
  key.SetValue("toolarge", VRNRBValue("i1e999"));
  key.SetValue("trailing", VRNRBValue("i12abc"));
  key.SetValue("notfinite", VRNRBValue("inan"));
  key.SetValue("blank", VRNRBValue("i"));

  LogCapture log;
  CRBKeyConfiguration keys;
  ASSERT_TRUE(keys.LoadConfiguration("qx", connection_));
  CDirectory tree;
  ASSERT_TRUE(keys.LoadToAttribute(tree));
  // The double's "7", "x-ray" and the empty text are skipped without any record.
  EXPECT_EQ(ChildNames(tree), std::vector<std::string>{"good"});
  // The five "i" values that fail to parse whole are inone, i1e999 (out of range), i12abc
  // (trailing text), inan and the bare "i".
  EXPECT_EQ(NumberAt(tree, "good"), 42);
  // One record per "i" value that is not a number.
  EXPECT_EQ(log.CountContaining("ZTLQXS1226E"), 5u);
}

TEST_F(KeyTreeTest, NameClashesBetweenLeavesAndDirectoriesAreLoggedAndTheRestLoads) {
  VRNRBKey key = VRNRBRootKey("qx-private-data", connection_).CreateSubkey("qx");
  key.CreateSubkey("user").SetValue("name", VRNRBValue("sfrom store"));
  key.CreateSubkey("later").SetValue("ok", VRNRBValue("i1"));
  key.SetValue("Dir", VRNRBValue("i5"));
  key.SetValue("tail", VRNRBValue("sdone"));

  CDirectory tree;
  tree.SetValue(CNamePath("user"), CStringValue("a leaf"), true);  // leaf where a key is
  tree.GetOrCreateDirectory(CNameId("dir"));                       // directory where a value is

  LogCapture log;
  CRBKeyConfiguration keys;
  ASSERT_TRUE(keys.LoadConfiguration("qx", connection_));
  ASSERT_TRUE(keys.LoadToAttribute(tree));
  // There is one ZTLQXS1238E record per clash. The store key "user" meets the tree's leaf, and the
  // store value "Dir", read as "dir", meets the tree's directory.
  EXPECT_EQ(log.CountContaining("ZTLQXS1238E"), 2u);
  // The tree's own nodes stay as they were, and the store's other key and value still load.
  EXPECT_EQ(StringAt(tree, "user"), "a leaf");
  EXPECT_TRUE(At(tree, "dir")->IsDirectory());
  EXPECT_EQ(NumberAt(tree, "later.ok"), 1);
  EXPECT_EQ(StringAt(tree, "tail"), "done");
}

// Keys and values whose names differ only in "-" and "_" are siblings the
// tree's lookup takes for one ("a_b" finds "a-b"): the later in store order
// is left out with one record naming both, never read into the earlier.
TEST_F(KeyTreeTest, SiblingsThatDifferOnlyInDashAndUnderscoreAreNotReadIntoOne) {
  VRNRBKey key = VRNRBRootKey("qx-private-data", connection_).CreateSubkey("qx");
  VRNRBKey languages = key.CreateSubkey("languages");
  languages.CreateSubkey("a-b").SetValue("display", VRNRBValue("sdash"));
  languages.CreateSubkey("A_B").SetValue("display", VRNRBValue("sunder"));
  languages.CreateSubkey("c_d").SetValue("display", VRNRBValue("sfirst"));
  languages.CreateSubkey("c-d").SetValue("display", VRNRBValue("ssecond"));
  key.SetValue("x-y", VRNRBValue("i1"));
  key.SetValue("x_y", VRNRBValue("i2"));
  key.SetValue("Languages", VRNRBValue("sa value beside the key"));  // one name: a leaf where the key is
  key.CreateSubkey("m_n");
  key.SetValue("m-n", VRNRBValue("s3"));

  LogCapture log;
  CDirectory tree;
  LoadInto(tree);
  // The earlier sibling in store order is kept: "a-b" before "A_B", and "c_d" before "c-d".
  EXPECT_EQ(ChildNames(*At(tree, "languages")), (std::vector<std::string>{"a-b", "c_d"}));
  EXPECT_EQ(StringAt(tree, "languages.a-b.display"), "dash");
  EXPECT_EQ(StringAt(tree, "languages.c_d.display"), "first");
  // At the top, x-y is kept over x_y and the key m_n over the value m-n. The value "Languages"
  // clashes with the key "languages" as a leaf-against-directory case instead.
  EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"languages", "m_n", "x-y"}));
  EXPECT_EQ(NumberAt(tree, "x-y"), 1);
  EXPECT_TRUE(At(tree, "m_n")->IsDirectory());
  // Each record names the left-out sibling by its key path, followed by the value name for a
  // value, and then the kept one in quotes.
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"/languages/A_B", "\"a-b\""}, {"/languages/c-d", "\"c_d\""}, {"/qx x_y", "\"x-y\""}, {"/qx m-n", "\"m_n\""}};
  for (const auto& [later, earlier] : pairs) {
    EXPECT_EQ(log.CountContaining(later + " differs only in \"-\" and \"_\" from " + earlier), 1u)
        << later;
  }
  EXPECT_EQ(log.CountContaining("ZTLQXS1238E"), 5u);  // the four pairs and the value "Languages"
}

TEST_F(KeyTreeTest, LoadOrderSubkeysFirstAndExistingLeavesKeepTheirPlace) {
  VRNRBKey key = VRNRBRootKey("qx-private-data", connection_).CreateSubkey("qx");
  key.SetValue("b", VRNRBValue("s2"));
  key.SetValue("a", VRNRBValue("s1"));
  key.CreateSubkey("zdir");
  key.CreateSubkey("adir");

  CDirectory tree;
  tree.SetValue(CNamePath("a"), CStringValue("old"), true);
  CRBKeyConfiguration keys;
  ASSERT_TRUE(keys.LoadConfiguration("qx", connection_));
  ASSERT_TRUE(keys.LoadToAttribute(tree));
  // Subkeys come first, in store order (zdir before adir, though adir sorts first), then values.
  // "a" already stood in the tree, so it keeps its first place and only its value is replaced.
  EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"a", "zdir", "adir", "b"}));
  EXPECT_EQ(StringAt(tree, "a"), "1");
}

// Keys and values arrive in store order at every level, whatever their
// names and ids; a value that cannot be read leaves out its key's values
// only, with one record.
TEST_F(KeyTreeTest, EveryLevelLoadsInStoreOrderAndAnUnreadableValueCostsOnlyItsKey) {
  VRNRBKey key = VRNRBRootKey("qx-private-data", connection_).CreateSubkey("qx");
  // The keys are created in the order m, b, k, which is neither name order nor the order their
  // values are set in.
  VRNRBKey m = key.CreateSubkey("m");
  VRNRBKey b = key.CreateSubkey("b");
  VRNRBKey k = key.CreateSubkey("k");
  k.SetValue("v", VRNRBValue("i3"));
  m.SetValue("z", VRNRBValue("s1"));
  m.SetValue("a", VRNRBValue("s2"));
  m.SetValue("Z", VRNRBValue("s3"));  // replaced in place
  m.CreateSubkey("y").CreateSubkey("x").SetValue("w", VRNRBValue("sdeep"));
  m.CreateSubkey("c");
  b.SetValue("x", VRNRBValue("i1"));
  b.SetValue("bad", VRNRBValue("sb"));
  b.CreateSubkey("under").SetValue("u", VRNRBValue("i2"));
  // Gives b's value "bad" a type the reader does not know, by editing the store's table directly.
  connection_.Store().Exec("UPDATE value SET type = 'unheard-of' WHERE name = 'bad'");

  LogCapture log;
  CRBKeyConfiguration keys;
  ASSERT_TRUE(keys.LoadConfiguration("qx", connection_));
  CDirectory tree;
  ASSERT_TRUE(keys.LoadToAttribute(tree));
  EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"m", "b", "k"}));
  // Within m, the subkeys y and c come before the values, and "z" keeps its place ahead of "a"
  // with the text of "Z".
  EXPECT_EQ(ChildNames(*At(tree, "m")), (std::vector<std::string>{"y", "c", "z", "a"}));
  EXPECT_EQ(StringAt(tree, "m.z"), "3");
  EXPECT_EQ(StringAt(tree, "m.y.x.w"), "deep");
  // The unreadable value drops both of b's values, "x" included, but b's subkey still loads, as do
  // the keys after b.
  EXPECT_EQ(ChildNames(*At(tree, "b")), std::vector<std::string>{"under"});
  EXPECT_EQ(NumberAt(tree, "b.under.u"), 2);
  EXPECT_EQ(NumberAt(tree, "k.v"), 3);
  EXPECT_EQ(log.CountContaining("ZTLQXS1233E"), 1u);
}

TEST_F(KeyTreeTest, WritingNeverDeletesAndTheLaterOfTwoSameNamedChildrenWins) {
  CDirectory tree;
  // Names that differ only in case ("Twice", "TWICE") both become the store value "twice".
  CAttribute* dir = tree.AddDirectory(CNameId("Settings"));
  dir->AddLeaf(CNameId("Twice"), std::string_view("first"));
  dir->AddLeaf(CNameId("TWICE"), std::string_view("second"));
  dir->AddLeaf(CNameId("Gone"), 1.0);

  CRBKeyConfiguration keys;
  ASSERT_TRUE(keys.LoadConfiguration("qx", connection_));
  ASSERT_TRUE(keys.LoadToCS(tree));
  VRNRBKey settings = ProcessKey().GetSubkey("settings");
  // There are two values, twice and gone: the second leaf overwrote the first.
  EXPECT_EQ(settings.GetValues().size(), 2u);
  EXPECT_EQ(settings.GetValue("twice").ToString(), "ssecond");

  // A leaf removed from the tree stays in the store and comes back.
  ASSERT_TRUE(dir->DeleteChild(CNameId("gone")));
  ASSERT_TRUE(keys.LoadToCS(tree));
  CDirectory back;
  ASSERT_TRUE(keys.LoadToAttribute(back));
  EXPECT_EQ(NumberAt(back, "settings.gone"), 1);
}

TEST_F(KeyTreeTest, LeavesWithoutAStorableValueAreNotTurnedIntoKeys) {
  CDirectory tree;
  tree.AddLeaf(CNameId("broken"), CErrorValue(5));
  tree.AddLeaf(CNameId("infinite"), std::numeric_limits<double>::infinity());
  tree.AddLeaf(CNameId("kept"), 3.0);
  CRBKeyConfiguration keys;
  ASSERT_TRUE(keys.LoadConfiguration("qx", connection_));
  ASSERT_TRUE(keys.LoadToCS(tree));
  VRNRBKey key = ProcessKey();
  // An error value and an infinite number have no stored text, so neither becomes a value or a
  // subkey. The finite number beside them is still written.
  EXPECT_FALSE(key.HasSubkey("broken"));
  EXPECT_FALSE(key.HasSubkey("infinite"));
  EXPECT_FALSE(key.HasValue("infinite"));
  EXPECT_EQ(key.GetValue("kept").ToString(), "i3");
}

TEST_F(KeyTreeTest, CounterRisesOnEveryWriteAndTellsOtherReadersOfTheChange) {
  // Two objects on one connection, as two users of the same process would be; neither opens a key
  // yet, since nothing was written.
  CRBKeyConfiguration writer, reader;
  ASSERT_TRUE(writer.LoadConfiguration("qx", connection_));
  ASSERT_TRUE(reader.LoadConfiguration("qx", connection_));
  CDirectory tree;
  tree.SetValue(CNamePath("User.GeneralSettings.CSRefreshTime"), CNumberValue(600), true);

  // The reader caches -1, the missing counter.
  ASSERT_TRUE(reader.LoadToAttribute(tree));
  EXPECT_FALSE(reader.IsChanged());
  ASSERT_TRUE(writer.LoadToCS(tree));
  EXPECT_EQ(writer.GetCounter(), 0);
  // The write made the counter 0 while the reader still holds -1.
  EXPECT_TRUE(reader.IsChanged());
  EXPECT_TRUE(writer.IsChanged());  // its own write counts as well

  ASSERT_TRUE(writer.LoadToAttribute(tree));  // the tree now holds counter.value = 0
  EXPECT_FALSE(writer.IsChanged());
  ASSERT_TRUE(writer.LoadToCS(tree));  // writes counter 0 back, then raises it
  EXPECT_EQ(writer.GetCounter(), 1);
  EXPECT_EQ(ProcessKey().GetSubkey("counter").GetValue("value").ToString(), "i1");
  EXPECT_TRUE(writer.IsChanged());

  // Reloading takes the new counter into the cache, which ends the change.
  ASSERT_TRUE(reader.LoadToAttribute(tree));
  EXPECT_FALSE(reader.IsChanged());
  EXPECT_EQ(reader.GetCachedCounter(), 1);
}

TEST_F(KeyTreeTest, CounterTextsThatAreNotIntegersReadAsMissing) {
  CRBKeyConfiguration keys;
  ASSERT_TRUE(keys.LoadConfiguration("qx", connection_));
  // The key is created after LoadConfiguration found none; GetCounter looks it up again because no
  // key is held yet.
  VRNRBKey counter = VRNRBRootKey("qx-private-data", connection_).CreateSubkey("qx").CreateSubkey("counter");
  struct Case {
    const char* text;
    // Traced through GetCounter, "x9" gives 9 because the first character is skipped whatever it
    // is. "i" is too short. "i1.5" stops at the dot and "i99999999999" overflows int, so both give
    // -1.
    int counter;
  } cases[] = {{"i7", 7}, {"x9", 9}, {"i", -1}, {"i1.5", -1}, {"i99999999999", -1}, {"", -1}};
  for (const Case& c : cases) {
    counter.SetValue("value", VRNRBValue(c.text));
    EXPECT_EQ(keys.GetCounter(), c.counter) << c.text;
  }
  // INT_MAX (2147483647) has no successor in the int range, so IncrementCounter writes "i0".
  counter.SetValue("value", VRNRBValue("i2147483647"));
  keys.IncrementCounter();
  EXPECT_EQ(counter.GetValue("value").ToString(), "i0");
}

TEST_F(KeyTreeTest, WriteInsideOneTransactionIsAllOrNothing) {
  CDirectory tree;
  tree.SetValue(CNamePath("User.GeneralSettings.CSRefreshTime"), CNumberValue(600), true);
  tree.SetValue(CNamePath("User.GeneralSettings.Ratio"), CNumberValue(2.75), true);
  tree.SetValue(CNamePath("User.Printers.Laser.Host"), CStringValue("lp-a"), true);
  {
    // A second connection on the same file, in its own transaction, as a caller of LoadToCS would
    // hold it.
    VRNConnection session = VRNConnection::OpenStore(StorePath());
    session.BeginTransaction();
    CRBKeyConfiguration keys;
    ASSERT_TRUE(keys.LoadConfiguration("qx", session));
    ASSERT_TRUE(keys.LoadToCS(tree));
    session.Commit();
  }
  // Values are listed in name order under each key. The counter key, created by the write's last
  // step, comes last.
  const std::string committed =
      "[qx-private-data]\n"
      "\n[qx-private-data/qx]\n"
      "\n[qx-private-data/qx/user]\n"
      "\n[qx-private-data/qx/user/generalsettings]\n"
      "csrefreshtime = i600\n"
      "ratio = i2.75\n"
      "\n[qx-private-data/qx/user/printers]\n"
      "\n[qx-private-data/qx/user/printers/laser]\n"
      "host = slp-a\n"
      "\n[qx-private-data/qx/counter]\n"
      "value = i0\n";
  EXPECT_EQ(Dump(), committed);

  // A second write that fails before the commit leaves nothing behind.
  tree.SetValue(CNamePath("User.GeneralSettings.CSRefreshTime"), CNumberValue(30), true);
  tree.SetValue(CNamePath("User.New.Thing"), CStringValue("x"), true);
  // The exception leaves the block before Commit, so the session ends with its transaction open;
  // the dump after it must still equal the committed text.
  EXPECT_THROW(
      {
        VRNConnection session = VRNConnection::OpenStore(StorePath());
        session.BeginTransaction();
        CRBKeyConfiguration keys;
        keys.LoadConfiguration("qx", session);
        keys.LoadToCS(tree);
        throw std::runtime_error("stopped before the commit");
      },
      std::runtime_error);
  EXPECT_EQ(Dump(), committed);
}

TEST(KeyConverterText, NumberTextsAreShortestAndParsedWhole) {
  // NumberText gives the type letter and the shortest text that reads back as the same double.
  EXPECT_EQ(CAttributeVRNRBKeyConverter::NumberText(600), "i600");
  EXPECT_EQ(CAttributeVRNRBKeyConverter::NumberText(2.75), "i2.75");
  EXPECT_EQ(CAttributeVRNRBKeyConverter::NumberText(5e-05), "i5e-05");
  // The sign of negative zero is kept.
  EXPECT_EQ(CAttributeVRNRBKeyConverter::NumberText(-0.0), "i-0");
  // ParseNumberText takes the text without the letter and returns an empty optional when parsing
  // fails.
  EXPECT_EQ(CAttributeVRNRBKeyConverter::ParseNumberText("2.75"), 2.75);
  EXPECT_EQ(CAttributeVRNRBKeyConverter::ParseNumberText("-1e-300"), -1e-300);
  // Rejected cases are the empty text, surrounding spaces, a leading plus, hex, an exponent
  // without digits, infinities and NaN, values beyond the double range, and a comma as the decimal
  // separator.
  for (const char* bad : {"", " 1", "1 ", "+1", "0x10", "1e", "inf", "nan", "1e400", "1,5"}) {
    EXPECT_FALSE(CAttributeVRNRBKeyConverter::ParseNumberText(bad).has_value()) << bad;
  }
}
