/*
 * Checks four things: loaded text lands in the store and dumps back to the same text; each kind of
 * bad line is reported with its file and line and leaves the store unchanged; sections create
 * their parents and reuse the first spelling; and dump warns about values it cannot carry. The
 * fixture opens a fresh store in a temporary directory, and Load runs each text in its own
 * transaction.
 */
#include "platform/rb/cs_text.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/rb/key.h"
#include "platform/rb/rb_error.h"
#include "platform/rb/test_support.h"

namespace {

class CsTextTest : public ::testing::Test {
 protected:
  // Loads the text in a transaction that is committed only on success.
  void Load(const std::string& text) {
    VRNRBStore& store = connection_.Store();
    store.BeginTransaction();
    try {
      VRNCSLoader(store).LoadText(text, "seed.cs");
      store.Commit();
    } catch (...) {
      store.Rollback();
      throw;
    }
  }
  // Dumps to fresh streams and keeps the warnings in warnings_ so a test can check them after the
  // call.
  std::string Dump(const std::vector<std::string>& names = {}) {
    std::ostringstream out, warnings;
    VRNCSDump(connection_.Store(), names, out, warnings);
    warnings_ = warnings.str();
    return out.str();
  }
  VrnTempDir dir_;
  VRNConnection connection_ = VrnMakeStore(dir_.File("store.db"));
  std::string warnings_;
};

}  // namespace

TEST_F(CsTextTest, ValuesOfEveryTypeAndNameSpace) {
  // The @host line has leading blanks and a CRLF ending, and both are stripped. The comment and
  // the %kind = key line do not come back in the dump below, and sub%2Fkey loads as the single
  // name sub/key.
  Load("; comment\n"
       "[component-info/qx1]\n"
       "%kind = key\n"
       "product = Quillex Server\n"
       "refresh:d = 600\n"
       "ratio:d = 2.75\n"
       "enabled:b = true\n"
       "hosts:l = alpha,beta\\,gamma,c\\\\d\n"
       "nothing:e =\n"
       "  @host = printer1\r\n"
       "?op1 = label\n"
       "!validator:l = validator-type=regex\n"
       "@port:d = 515\n"
       "[component-info/qx1/sub%2Fkey]\n"
       "%kind = item\n");
  VRNRBKey key(connection_, "/ZTL_Software/vrnkel/Config/component-info/qx1");
  EXPECT_EQ(key.GetValue("product"), VRNRBValue("Quillex Server"));
  EXPECT_EQ(key.GetValue("refresh"), VRNRBValue(600.0));
  EXPECT_EQ(key.GetValue("enabled"), VRNRBValue(true));
  EXPECT_EQ(key.GetValue("hosts"), VRNRBValue(std::vector<std::string>{"alpha", "beta,gamma", "c\\d"}));
  EXPECT_EQ(key.GetValue("nothing").GetType(), VRNRBValue::Type::Empty);
  EXPECT_FALSE(key.HasValue("host")) << "@host lives in name space 1";
  EXPECT_EQ(key.GetSubkey("sub/key").GetKind(), "item");

  // A blank line separates the two sections, and each value comes back in the order it was loaded,
  // with its prefix and suffix.
  EXPECT_EQ(Dump({"component-info", "qx1"}),
            "[component-info/qx1]\n"
            "product = Quillex Server\n"
            "refresh:d = 600\n"
            "ratio:d = 2.75\n"
            "enabled:b = true\n"
            "hosts:l = alpha,beta\\,gamma,c\\\\d\n"
            "nothing:e =\n"
            "@host = printer1\n"
            "?op1 = label\n"
            "!validator:l = validator-type=regex\n"
            "@port:d = 515\n"
            "\n"
            "[component-info/qx1/sub%2Fkey]\n"
            "%kind = item\n");
  EXPECT_EQ(warnings_, "");
}

TEST_F(CsTextTest, ABadLineNamesFileAndLineAndWritesNothing) {
  struct Case {
    const char* text;
    int line;
  } cases[] = {
      {"value = before any section\n", 1},
      {"[repository/r1]\njust text\n", 2},
      {"[repository/r1]\nport:d = 12x\n", 2},
      {"[repository/r1]\nok = 1\nflag:b = yes\n", 3},
      {"[repository/r1]\n%kind = folderish\n", 2},
      {"[repository/r1]\n%colour = red\n", 2},
      {"[repository/r1]\nv:x = 1\n", 2},
      {"[repository/r1]\nnothing:e = text\n", 2},
      {"[repository/r1]\n = no name\n", 2},
      {"[repository/r1]\n@:d = 1\n", 2},
      {"[no-such-root/r1]\n", 1},
      {"[repository/r1\n", 1},
      {"[repository//r1]\n", 1},
      {"[repository/bad%zz]\n", 1},
      {"[]\n", 1},
      {"# not a comment here\n", 1},
  };
  for (const Case& c : cases) {
    try {
      Load(c.text);
      ADD_FAILURE() << "loaded: " << c.text;
    } catch (const VRNError& error) {
      // rfind from position 0 matches only at the start, so this is a prefix test.
      EXPECT_EQ(error.What().rfind("seed.cs:" + std::to_string(c.line) + ": ", 0), 0u)
          << error.What();
    }
    EXPECT_FALSE(VRNRBRootKey("repository", connection_).HasSubkey("r1")) << c.text;
  }
}

TEST_F(CsTextTest, SectionsCreateParentsAndNamesKeepTheirFirstSpelling) {
  // [REPOSITORY/a/b] reaches the keys first created as A and B. NAME and then name set one value
  // there, so the dump keeps the spellings A, B and NAME with the last value, 3.
  Load("[repository/A/B/C]\nName = 1\n[REPOSITORY/a/b]\nNAME = 2\nname = 3\n[repository/a/b/c]\nx = y\n");
  EXPECT_EQ(Dump({"repository"}),
            "[repository]\n\n[repository/A]\n\n[repository/A/B]\nNAME = 3\n\n"
            "[repository/A/B/C]\nName = 1\nx = y\n");
}

// Values set through VRNRBKey skip the loader's checks. The line break and the leading @ cannot be
// read back the same, while fine can.
TEST_F(CsTextTest, DumpWarnsAboutValuesTheFormatCannotCarry) {
  VRNRBKey key = VRNRBRootKey("repository", connection_).CreateSubkey("odd");
  key.SetValue("multi", VRNRBValue("line one\nline two"));
  key.SetValue("@looks-like-ns1", VRNRBValue("x"));
  key.SetValue("fine", VRNRBValue("x"));
  Dump();
  EXPECT_NE(warnings_.find("\"multi\""), std::string::npos) << warnings_;
  EXPECT_NE(warnings_.find("\"@looks-like-ns1\""), std::string::npos) << warnings_;
  EXPECT_EQ(warnings_.find("\"fine\""), std::string::npos) << warnings_;
}
