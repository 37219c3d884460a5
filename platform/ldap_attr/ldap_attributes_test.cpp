/*
 * Checks the list on real files in a fresh temporary directory: the saved text keeps insertion
 * order and repeats, entries that would not read back as one line are refused, and every failed
 * Save throws and leaves the existing files untouched.
 */
#include "platform/ldap_attr/ldap_attributes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/osl/vrn_error.h"
#include "test_support/test_support.h"

namespace fs = std::filesystem;

namespace {

class LdapAttributesTest : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  VrnTempDir temp_;
  fs::path dir_{temp_.Path()};
};

TEST_F(LdapAttributesTest, SavesEntriesInInsertionOrderWithRepeats) {
  std::string path = File("attrs.txt");
  // The older file is longer than the new text, so the exact match below shows that the whole file
  // was replaced and no tail of the old text remains.
  std::ofstream(path) << "an older, longer list that must go\n";
  VrnCfg_LDAPAttributes list(path);
  list.AddAttribute("schema", "qx-host");
  list.AddAttribute("external_repositories", "Tcp Port");
  list.AddAttribute("schema", "qx-host");
  list.AddAttribute("validator", "");
  // Only the category is barred from tabs, so a name with a tab is kept, and the first tab on the
  // line still separates the two fields.
  list.AddAttribute("schema", "a\tb = c");
  list.Save();
  EXPECT_EQ(VrnReadFile(path),
            "schema\tqx-host\n"
            "external_repositories\tTcp Port\n"
            "schema\tqx-host\n"
            "validator\t\n"
            "schema\ta\tb = c\n");
  EXPECT_EQ(list.Entries().size(), 5u);
  // Saving again writes the same file; an empty list an empty one.
  list.Save();
  EXPECT_EQ(VrnReadFile(path), list.ToText());
  VrnCfg_LDAPAttributes empty(path);
  empty.Save();
  EXPECT_EQ(VrnReadFile(path), "");
}

TEST_F(LdapAttributesTest, RefusesEntriesThatWouldNotReadBackAsOneLine) {
  VrnCfg_LDAPAttributes list(File("attrs.txt"));
  struct Case {
    const char* category;
    const char* name;
  } bad[] = {{"", "x"}, {"a\tb", "x"}, {"a\nb", "x"}, {"schema", "x\ny"}, {"schema", "x\r"}};
  for (const auto& c : bad) {
    EXPECT_THROW(list.AddAttribute(c.category, c.name), VRNError) << c.category << "/" << c.name;
  }
  EXPECT_TRUE(list.Entries().empty());
}

TEST_F(LdapAttributesTest, FailedSaveThrowsAndKeepsTheOldFile) {
  std::string path = File("keep.txt");
  std::ofstream(path) << "old\n";
  fs::create_directory(File("sub"));
  // A directory stands where the file should be, so writing the file there must fail.
  VrnCfg_LDAPAttributes into_dir(File("sub"));
  into_dir.AddAttribute("schema", "x");
  try {
    into_dir.Save();
    FAIL() << "a directory in the file's place must fail";
  } catch (const VRNError& e) {
    EXPECT_NE(e.What().find(File("sub")), std::string::npos) << e.What();
    EXPECT_EQ(e.Code(), 0);
    EXPECT_EQ(e.Severity(), 12);
  }
  EXPECT_THROW(VrnCfg_LDAPAttributes("").Save(), VRNError);
  EXPECT_THROW(VrnCfg_LDAPAttributes(File("no/such/dir/a.txt")).Save(), VRNError);
  EXPECT_EQ(VrnReadFile(path), "old\n");
  // Only keep.txt and sub remain: the failed saves left no other file behind in the directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

}  // namespace
