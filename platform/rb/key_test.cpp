/*
 * Tests VRNRBKey against a fresh store in each test. They cover case-insensitive names that keep
 * their first spelling, creation-order walks, subtree deletion, path escaping and relative
 * ChangeKey, errors for missing things, and SearchSubKey filtering.
 */
#include "platform/rb/key.h"

#include <gtest/gtest.h>

#include "platform/rb/iterators.h"
#include "platform/rb/key_path.h"
#include "platform/rb/rb_error.h"
#include "platform/rb/test_support.h"

namespace {

// Each test gets its own temporary directory and store file, so keys created in one test are not
// seen by another.
class KeyTest : public ::testing::Test {
 protected:
  VrnTempDir dir_;
  VRNConnection connection_ = VrnMakeStore(dir_.File("store.db"));
};

// Collects subkey names in walk order through a match-all filter, so tests compare order as well
// as content.
std::vector<std::string> SubkeyNames(const VRNRBKey& key) {
  std::vector<std::string> names;
  for (VRNRBConstKeyIterator it(key, "(key=*)", false, {}); it != VRNRBConstKeyIterator::EndIterator;
       ++it) {
    names.push_back(it->GetKeyName());
  }
  return names;
}

std::vector<std::string> ValueNames(const VRNRBKey& key) {
  std::vector<std::string> names;
  for (VRNRBConstValueIterator it(key, "*"); it != VRNRBConstValueIterator(); ++it) {
    names.push_back(it->first);
  }
  return names;
}

}  // namespace

TEST_F(KeyTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  VRNRBRootKey root("COMPONENT-INFO", connection_);
  // The root key reports its stored spelling, not the case it was opened with.
  EXPECT_EQ(root.GetKeyName(), "component-info");
  VRNRBKey first = root.CreateSubkey("QxMain");
  VRNRBKey again = root.CreateSubkey("qxmain");
  // The second CreateSubkey opens the existing node; keys compare equal by node id and connection.
  EXPECT_EQ(first, again);
  EXPECT_EQ(again.GetKeyName(), "QxMain");
  EXPECT_TRUE(root.HasSubkey("QXMAIN"));
  EXPECT_EQ(root.GetSubkey("qXmAiN").GetKeyPath(),
            "/ZTL_Software/vrnkel/Config/component-info/QxMain");

  first.SetValue("Product", VRNRBValue("one"));
  first.SetValue("PRODUCT", VRNRBValue("two"));
  // The second SetValue replaced the value under the first spelling instead of adding a second
  // entry.
  EXPECT_EQ(ValueNames(first), std::vector<std::string>{"Product"});
  EXPECT_EQ(first.GetValue("product").ToString(), "two");
  EXPECT_TRUE(first.HasValue("pRoDuCt"));
}

TEST_F(KeyTest, WalksFollowCreationOrderAndReplacedValuesKeepTheirPlace) {
  VRNRBKey key = VRNRBRootKey("repository", connection_).CreateSubkey("walk");
  for (const char* name : {"zeta", "Alpha", "mid", "beta"}) key.CreateSubkey(name);
  EXPECT_EQ(SubkeyNames(key), (std::vector<std::string>{"zeta", "Alpha", "mid", "beta"}));

  key.SetValue("z", VRNRBValue(1));
  key.SetValue("a", VRNRBValue(2));
  key.SetValue("m", VRNRBValue(3));
  // "A" replaces "a" in its place, so the order stays z, a, m.
  key.SetValue("A", VRNRBValue("replaced"));
  VRNRBValueMap map;
  map["Z"] = VRNRBValue(true);
  map["new"] = VRNRBValue("appended");
  // The map holds only one new name, so the expected order does not depend on how the map orders
  // its entries: "Z" replaces z in place and "new" goes last.
  key.SetValues(map);
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"z", "a", "m", "new"}));
  EXPECT_EQ(key.GetValue("a").ToString(), "replaced");
  EXPECT_EQ(key.GetValue("z"), VRNRBValue(true));

  // Deleting and re-adding puts a value at the end.
  key.DeleteValue("a", VRNRBValue());
  key.DeleteValue("never-there");
  key.SetValue("a", VRNRBValue(4));
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"z", "m", "new", "a"}));

  std::vector<std::string> matched;
  // The pattern matches without regard to case, so "N*" finds "new"; EndIterator and a
  // default-constructed iterator both serve as the end mark in these tests.
  for (VRNRBConstValueIterator it(key, "N*"); it != VRNRBConstValueIterator::EndIterator; ++it) {
    matched.push_back(it->first);
  }
  EXPECT_EQ(matched, std::vector<std::string>{"new"});
}

TEST_F(KeyTest, DeleteSubkeyRemovesTheWholeSubtree) {
  VRNRBKey root = VRNRBRootKey("repository", connection_);
  VRNRBKey a = root.CreateSubkey("a");
  a.SetValue("v", VRNRBValue("x"));
  VRNRBKey b = a.CreateSubkey("b");
  b.SetValue("w", VRNRBValue("y"));
  b.CreateSubkey("c");
  root.CreateSubkey("kept");

  // Deletion finds the subkey without regard to case; deleting an absent subkey does nothing.
  root.DeleteSubkey("A");
  root.DeleteSubkey("absent");
  EXPECT_FALSE(root.HasSubkey("a"));
  EXPECT_EQ(SubkeyNames(root), std::vector<std::string>{"kept"});
  // The recreated "a" is a new node: nothing of the old subtree comes back.
  VRNRBKey again = root.CreateSubkey("a");
  EXPECT_FALSE(again.HasSubkey("b"));
  EXPECT_FALSE(again.HasValue("v"));
  // The old object names a node that is gone.
  EXPECT_THROW(b.SetValue("w", VRNRBValue("z")), VRNRBexception);
}

TEST_F(KeyTest, KeyPathsEscapeSlashAndPercent) {
  VRNRBKey root = VRNRBRootKey("component-info", connection_);
  VRNRBKey odd = root.CreateSubkey("/ZTL/a%b");
  std::string path = odd.GetKeyPath();
  EXPECT_EQ(path, "/ZTL_Software/vrnkel/Config/component-info/%2FZTL%2Fa%25b");
  // Constructing a key from the escaped path decodes it back to the name as created.
  EXPECT_EQ(VRNRBKey(connection_, path).GetKeyName(), "/ZTL/a%b");
  odd.CreateSubkey("child");

  VRNRBKey moved(connection_);
  moved.ChangeKey(path + "/child");
  EXPECT_EQ(moved.GetKeyName(), "child");

  VRNRBKey relative = VRNRBRootKey("component-info", connection_);
  // Resolved relative to the root key; after decoding, names match the stored ones without regard
  // to case, so this reaches the same node as the absolute path.
  relative.ChangeKey("%2Fztl%2FA%25B/CHILD");
  EXPECT_EQ(relative, moved);
  EXPECT_THROW(relative.ChangeKey("nothing"), VRNRBexception);
  EXPECT_EQ(relative.GetKeyName(), "child") << "a failed ChangeKey leaves the key where it was";
  // Without the prefix the text is not a full key path, and the path constructor throws.
  EXPECT_THROW(VRNRBKey(connection_, "component-info"), VRNRBexception);
  EXPECT_THROW(relative.ChangeKey("bad%2"), VRNRBexception);
}

TEST(KeyPathTest, EscapesDecodeInEitherCase) {
  struct Case {
    const char* path;
    std::vector<std::string> names;
  } cases[] = {
      {"repository/a%2Fb", {"repository", "a/b"}},
      {"repository/a%2fb", {"repository", "a/b"}},
      {"repository/100%25", {"repository", "100%"}},
      {"repository/%252F", {"repository", "%2F"}},
      {"/ZTL_Software/vrnkel/Config/component-info/%2fztl", {"component-info", "/ztl"}},
  };
  // Decoding runs once, so "%252F" yields the literal "%2F" and not "/".
  for (const Case& c : cases) {
    EXPECT_EQ(VRNRBSplitKeyPath(c.path, nullptr), c.names) << c.path;
  }
  // "a%2" is cut short, "%4z" is neither escape, a lone "%" has no code, and "a//b" has an empty
  // name.
  for (const char* bad : {"repository/a%2", "repository/a%4z", "repository/%", "a//b"}) {
    EXPECT_THROW(VRNRBSplitKeyPath(bad, nullptr), VRNRBexception) << bad;
  }
}

TEST_F(KeyTest, MissingThingsThrowClearErrors) {
  VRNRBKey root = VRNRBRootKey("repository", connection_);
  EXPECT_THROW(root.GetSubkey("none"), VRNRBexception);
  EXPECT_THROW(root.GetValue("none"), VRNRBexception);
  // Empty names are rejected for subkeys and values alike.
  EXPECT_THROW(root.CreateSubkey(""), VRNRBexception);
  EXPECT_THROW(root.SetValue("", VRNRBValue(1)), VRNRBexception);
  EXPECT_THROW(VRNRBRootKey("no-such-root", connection_), VRNRBexception);
  VRNRBKey empty;
  EXPECT_FALSE(empty.IsValid());
  EXPECT_THROW(empty.GetKeyName(), VRNRBexception);
  EXPECT_THROW(VRNRBConstKeyIterator{empty}, VRNRBexception);
  VRNConnection unconnected;
  EXPECT_THROW(VRNRBRootKey("repository", unconnected), VRNRBexception);
  // The error message names the missing value.
  try {
    root.GetValue("none");
  } catch (const VRNError& error) {
    EXPECT_NE(error.What().find("none"), std::string::npos) << error.What();
  }
}

TEST_F(KeyTest, SearchSubKeyFiltersByNameAndValues) {
  VRNRBKey root = VRNRBRootKey("repository", connection_);
  root.CreateSubkey("v_rep_default").SetValue("protocol", VRNRBValue("tcpip"));
  root.CreateSubkey("v_rep_one").SetValue("protocol", VRNRBValue("cpic"));
  root.CreateSubkey("ksv_rep_two");

  VRNRBConstKeyIterator it;
  // SearchSubKey returns the match count and leaves the iterator on the first match in creation
  // order.
  EXPECT_EQ(root.SearchSubKey(it, "(key=*)", false, {}), 3);
  EXPECT_EQ(it->GetKeyName(), "v_rep_default");
  EXPECT_EQ(root.SearchSubKey(it, "(key=v_rep*)"), 2);
  // Values match without regard to case: "CPIC" finds "cpic".
  EXPECT_EQ(root.SearchSubKey(it, "(&(key=v_rep*)(protocol=CPIC))"), 1);
  EXPECT_EQ(it->GetKeyName(), "v_rep_one");
  ++it;
  EXPECT_TRUE(it == VRNRBConstKeyIterator::EndIterator);
  EXPECT_THROW(root.SearchSubKey(it, "(key=*"), VRNRBexception);

  // The walk is a snapshot: deleting while walking is safe.
  int seen = 0;
  // All three subkeys are visited although each is deleted in turn, and the search afterwards
  // finds none.
  for (VRNRBConstKeyIterator walk(root); walk != VRNRBConstKeyIterator::EndIterator; ++walk) {
    root.DeleteSubkey(walk->GetKeyName());
    ++seen;
  }
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(root.SearchSubKey(it), 0);
}
