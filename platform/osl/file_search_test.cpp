/*
 * Checks the directory search over a set of names for order, wildcards, letter case, directories
 * and a missing directory. It also tests the matcher alone on edge cases, and the small
 * file-system helpers with the numeric modes of Osl_Fstream.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/osl/file_search.h"
#include "platform/osl/file_system.h"
#include "platform/osl/fstream.h"
#include "test_support/test_support.h"

namespace {

class FileSearch : public ::testing::Test {
 protected:
  void Touch(const std::string& name) { std::ofstream(dir_ + "/" + name) << "x"; }
  // Collects every name of a search and checks the end conditions: the name is cleared when
  // nothing more comes, and the handle is empty after closing.
  std::vector<std::string> Search(const std::string& pattern) {
    std::vector<std::string> names;
    std::string name;
    OslFindHandle h = FindFirstFileA(dir_, pattern, name);
    if (h.empty()) {
      EXPECT_EQ(name, "");
      return names;
    }
    do names.push_back(name);
    while (FindNextFileA(h, name));
    EXPECT_EQ(name, "");
    FindFileClose(h);
    EXPECT_TRUE(h.empty());
    return names;
  }
  VrnTempDir temp_;
  std::string dir_ = temp_.Path();
};

using Strings = std::vector<std::string>;

TEST_F(FileSearch, FindsMatchingFilesInByteOrder) {
  // "B.ini" sorts before the lowercase names, and the name whose first byte is 0xC3 sorts after
  // them all, since the order goes by byte value.
  for (const char* n : {"b.ini", "a.ini", "B.ini", "qx_Quillex1.ini", "c.INI", "a.ini.bak",
                        "ab", "a", "\xc3\xa9.ini"}) {
    Touch(n);
  }
  ASSERT_EQ(::mkdir((dir_ + "/d.ini").c_str(), 0755), 0);  // directories are not found
  // "*.ini" leaves out "c.INI" and "a.ini.bak"; "a*" includes "a" itself because '*' may match
  // nothing.
  struct Case {
    const char* pattern;
    Strings expected;
  } cases[] = {
      {"*.ini", {"B.ini", "a.ini", "b.ini", "qx_Quillex1.ini", "\xc3\xa9.ini"}},
      {"qx_*.ini", {"qx_Quillex1.ini"}},
      {"?.ini", {"B.ini", "a.ini", "b.ini"}},
      {"a?", {"ab"}},
      {"a*", {"a", "a.ini", "a.ini.bak", "ab"}},
      {"*", {"B.ini", "a", "a.ini", "a.ini.bak", "ab", "b.ini", "c.INI", "qx_Quillex1.ini",
             "\xc3\xa9.ini"}},
      {"a.ini", {"a.ini"}},           // a plain name
      {"relay_gate_R1.ini", {}},      // a plain name that is missing
      {"d.ini", {}},                  // a directory
      {"*.Ini", {}},                  // letter case counts
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Search(c.pattern), c.expected) << c.pattern;
}

TEST_F(FileSearch, MissingDirectoryFindsNothing) {
  std::string name = "stale";
  OslFindHandle h = FindFirstFileA(dir_ + "/none", "*", name);
  EXPECT_TRUE(h.empty());
  EXPECT_EQ(name, "");
  EXPECT_FALSE(FindNextFileA(h, name));
  FindFileClose(h);  // closing an empty handle is fine
}

TEST(MatchFileNamePattern, Wildcards) {
  // "a*b*c" fails on "abcb" because the name must end in 'c'; "**.ini" shows that repeated stars
  // act as one; "*.ini" matches ".ini" with an empty run.
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "", true},         {"*", "x", true},       {"?", "", false},
      {"a*b*c", "aXbYc", true}, {"a*b*c", "abcb", false}, {"**.ini", "x.ini", true},
      {"*.ini", ".ini", true},  {"*a", "bbbbba", true},  {"*a", "bbbbab", false},
      {"x", "x", true},         {"x", "X", false},       {"", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchFileNamePattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

TEST_F(FileSearch, IsDirRemoveAndFstream) {
  std::string file = dir_ + "/out.xml";
  {
    Osl_Fstream out;
    // Numeric mode 2 is output, so the file is created.
    out.open(file, 2);
    ASSERT_TRUE(out.good());
    out << "<?xml?>";
    out.close();
  }
  {
    Osl_Fstream again(file, Osl_Fstream::kOutput);  // output truncates
    again << "ab";
  }
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "ab");
  Osl_Fstream bad;
  // 99 is no known mode, so open sets failbit.
  bad.open(file, 99);
  EXPECT_FALSE(bad.good());
  // The folder is missing, so the open fails like any file that cannot be opened.
  Osl_Fstream nowhere(dir_ + "/missing/x", 2);
  EXPECT_FALSE(nowhere.good());

  EXPECT_TRUE(IsDir(dir_));
  EXPECT_FALSE(IsDir(file));
  EXPECT_FALSE(IsDir(dir_ + "/missing"));
  EXPECT_FALSE(IsDir(""));
  EXPECT_TRUE(Osl_File_System::exists(file));
  EXPECT_TRUE(Osl_File_System::remove(file));
  EXPECT_FALSE(Osl_File_System::exists(file));
  // A second remove finds nothing and reports false.
  EXPECT_FALSE(Osl_File_System::remove(file));
}

}  // namespace
