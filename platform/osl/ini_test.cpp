#include "platform/osl/ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/osl/vrn_error.h"

namespace {

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("vrn_ini_test_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(Ini, ReadsGroupsKeysAndCommentsInFileOrder) {
  std::string path = TempPath("read.ini");
  WriteFile(path,
            ";------\n"
            ";\tmetadata for printer items.\n"
            "\n"
            "[printer]\n"
            "path = User.Printers\n"
            "RecordType=metadata\r\n"
            "\n"
            "[laser1]\n"
            "host = lp-a = b\n"
            "[Alpha]\n"
            "  Port   =   515  \n");
  Ini ini(path, false);
  EXPECT_EQ(ini.GetGroupNames(), (std::vector<std::string>{"printer", "laser1", "Alpha"}));
  EXPECT_EQ(ini.GetKeyValue("printer", "PATH"), "User.Printers");
  EXPECT_EQ(ini.GetKeyValue("PRINTER", "recordtype"), "metadata");
  EXPECT_EQ(ini.GetKeyValue("laser1", "host"), "lp-a = b");
  EXPECT_EQ(ini.GetKeyValue("alpha", "port"), "515");
  EXPECT_EQ(ini.GetKeyValue("alpha", "missing", "dflt"), "dflt");
  EXPECT_EQ(ini.GetKeyValue("nogroup", "port", "d"), "d");
  std::remove(path.c_str());
}

TEST(Ini, RoundTripsThroughItsOwnWriter) {
  Ini ini;
  ini.SetKeyValue("Zeta", "Key", "1");
  ini.SetKeyValue("alpha", "b", "two words");
  ini.SetKeyValue("alpha", "A", "x");
  ini.SetKeyValue("ALPHA", "a", "replaced");
  std::string path = TempPath("rt.ini");
  ini.FlushIniDataToFile(path);
  Ini back(path);
  EXPECT_EQ(back.GetGroupNames(), (std::vector<std::string>{"Zeta", "alpha"}));
  EXPECT_EQ(back.GetKeyValue("alpha", "a"), "replaced");
  EXPECT_EQ(back.GetKeyValue("alpha", "B"), "two words");
  EXPECT_EQ(back.ToText(), ini.ToText());
  // A rewrite keeps the file's permissions: owner-only stays owner-only.
  for (mode_t mode : {0600, 0640}) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ini.SetKeyValue("alpha", "c", std::to_string(mode));
    ini.FlushIniDataToFile(path);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(Ini(path).GetKeyValue("alpha", "c"), std::to_string(mode));
  }
  std::remove(path.c_str());
}

TEST(Ini, MissingFileThrowsAndEmptyPathIsEmpty) {
  EXPECT_THROW(Ini("/no/such/dir/file.ini"), VRNError);
  Ini empty("");
  EXPECT_EQ(empty.GroupCount(), 0u);
  Ini ini;
  EXPECT_THROW(ini.LoadAdd("/no/such/file.ini"), VRNError);
}

TEST(Ini, ADirectoryOrAnUnreadableFileIsAnErrorNotAnEmptyDocument) {
  std::string dir = TempPath("dir.ini");
  std::filesystem::create_directory(dir);
  try {
    Ini ini(dir);
    ADD_FAILURE() << "a directory loaded as an ini";
  } catch (const VRNError& e) {
    EXPECT_NE(e.What().find("not a regular file"), std::string::npos) << e.What();
  }
  Ini merged;
  merged.SetKeyValue("g", "k", "v");
  EXPECT_THROW(merged.LoadAdd(dir), VRNError);
  EXPECT_EQ(merged.GetKeyValue("g", "k"), "v");  // the document is kept
  EXPECT_THROW(merged.Load(dir), VRNError);
  EXPECT_EQ(merged.GetKeyValue("g", "k"), "v");
  std::filesystem::remove(dir);

  if (::geteuid() != 0) {  // root reads any file
    std::string locked = TempPath("locked.ini");
    WriteFile(locked, "[g]\nk = 1\n");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    EXPECT_THROW(Ini{locked}, VRNError);
    std::remove(locked.c_str());
  }
}

TEST(Ini, LoadAddOverridesAndCopiesAreIndependent) {
  std::string a = TempPath("a.ini"), b = TempPath("b.ini");
  WriteFile(a, "[g]\nx = 1\ny = 2\n");
  WriteFile(b, "[G]\nY = 3\n[h]\nz = 4\n");
  Ini ini(a);
  ini.LoadAdd(b);
  EXPECT_EQ(ini.GetKeyValue("g", "x"), "1");
  EXPECT_EQ(ini.GetKeyValue("g", "y"), "3");
  EXPECT_TRUE(ini.isGroupExist("H"));

  Ini copy = ini;
  copy.SetKeyValue("g", "x", "changed");
  copy.EraseGroup("h");
  EXPECT_EQ(ini.GetKeyValue("g", "x"), "1");
  EXPECT_TRUE(ini.isGroupExist("h"));
  EXPECT_FALSE(copy.isGroupExist("h"));

  // The group map is live: writing through it changes the document.
  (*ini.GetGroupProperty("g"))["new"] = "v";
  EXPECT_EQ(ini.GetKeyValue("g", "NEW"), "v");
  for (auto& group : ini) {
    if (group.name == "h") group.keys["z"] = "5";
  }
  EXPECT_EQ(ini.GetKeyValue("h", "z"), "5");
  ini.EraseKey("g", "absent");
  ini.EraseKey("g", "X");
  EXPECT_FALSE(ini.isKeyExist("g", "x"));
  EXPECT_EQ(ini.GetGroupProperty("none"), nullptr);
  std::remove(a.c_str());
  std::remove(b.c_str());
}

TEST(Ini, EachFileMayBeginWithAByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  std::string a = TempPath("bom_a.ini"), b = TempPath("bom_b.ini");
  WriteFile(a, bom + "[root]\nschema_type = reports\n");
  WriteFile(b, bom + "[general]\r\nitemtype = __item__\r\n");
  Ini ini;
  ini.RefuseControlBytes();
  ini.Load(a);
  ini.LoadAdd(b);
  // The first line of every file is its first group, not a group whose
  // name begins with the mark.
  EXPECT_EQ(ini.GetGroupNames(), (std::vector<std::string>{"root", "general"}));
  EXPECT_EQ(ini.GetKeyValue("root", "schema_type"), "reports");
  EXPECT_EQ(ini.GetKeyValue("general", "itemtype"), "__item__");

  // A key on the first line; a refused byte is still named by its line.
  Ini keys;
  keys.LoadFromText(bom + "k = v\n[g]\n");
  EXPECT_EQ(keys.GetKeyValue("", "k"), "v");
  Ini strict;
  strict.RefuseControlBytes();
  try {
    strict.LoadFromText(bom + "[g]\nkey = a\x1b" "b\n");
    ADD_FAILURE() << "accepted";
  } catch (const VRNError& e) {
    EXPECT_NE(e.What().find("line 2: the value of \"key\""), std::string::npos) << e.What();
  }

  // Only one mark, and only at the very start: any other is text.
  Ini twice;
  twice.LoadFromText(bom + bom + "[g]\n");
  EXPECT_TRUE(twice.GetGroupNames().empty());  // "\xEF\xBB\xBF[g]" is no group line
  Ini later;
  later.LoadFromText("[g]\n" + bom + "[h]\n");
  EXPECT_EQ(later.GetGroupNames(), std::vector<std::string>{"g"});
  std::remove(a.c_str());
  std::remove(b.c_str());
}

TEST(Ini, FindsEveryGroupWithoutRegardToCaseAcrossMovesAndErasures) {
  // Many groups with a long common prefix, as a configuration's sections
  // have; the index holds views of the names the groups keep.
  auto name = [](int i) {
    char text[32];
    std::snprintf(text, sizeof text, "items/Item%05d", i);
    return std::string(text);
  };
  auto upper = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  Ini ini;
  for (int i = 0; i < 2000; ++i) ini.SetKeyValue(name(i), "k", std::to_string(i));
  Ini moved(std::move(ini));
  Ini assigned;
  assigned.SetKeyValue("old", "k", "v");
  assigned = std::move(moved);
  for (int i = 0; i < 2000; i += 2) assigned.EraseGroup(upper(name(i)));
  for (int i = 0; i < 2000; i += 4) assigned.SetKeyValue(name(i), "k", "again");
  EXPECT_EQ(assigned.GroupCount(), 1500u);
  EXPECT_FALSE(assigned.isGroupExist("old"));
  for (int i = 0; i < 2000; ++i) {
    const std::string want = i % 4 == 0 ? "again" : i % 2 == 0 ? "" : std::to_string(i);
    ASSERT_EQ(assigned.GetKeyValue(upper(name(i)), "K"), want) << name(i);
  }
  // An added group comes after the groups that stayed.
  EXPECT_EQ(assigned.GetGroupNames().back(), name(1996));
}

TEST(Ini, ListsKeysInTheOrderTheyFirstAppeared) {
  Ini ini;
  ini.LoadFromText(
      "[repo]\n"
      "zeta = 1\n"
      "Alpha = 2\n"
      "mid = 3\n"
      "ALPHA = 4\n"  // a later duplicate keeps the first place and spelling
      "[other]\n"
      "b = 1\n"
      "[REPO]\n"
      "beta = 5\n");
  using Names = std::vector<std::string>;
  EXPECT_EQ(ini.GetKeyNamesInOrder("repo"), (Names{"zeta", "Alpha", "mid", "beta"}));
  EXPECT_EQ(ini.GetKeyValue("repo", "alpha"), "4");
  EXPECT_TRUE(ini.GetKeyNamesInOrder("missing").empty());

  // Set and erase keep the list in step; a copy keeps it too; keys put into
  // the live map directly come last.
  ini.SetKeyValue("repo", "new", "6");
  ini.SetKeyValue("repo", "ZETA", "7");
  ini.EraseKey("repo", "mid");
  ini.SetKeyValue("repo", "Mid", "8");
  (*ini.GetGroupProperty("repo"))["direct"] = "9";
  Ini copy(ini);
  EXPECT_EQ(copy.GetKeyNamesInOrder("repo"),
            (Names{"zeta", "Alpha", "beta", "new", "Mid", "direct"}));
  ini.GetGroupProperty("repo")->erase("Alpha");
  EXPECT_EQ(ini.GetKeyNamesInOrder("repo"), (Names{"zeta", "beta", "new", "Mid", "direct"}));
}

TEST(Ini, RefusingControlBytesNamesFileLineAndKeyButNeverTheValue) {
  struct Row {
    std::string text;
    std::string error;  // "" when the text is accepted
  };
  const std::vector<Row> rows = {
      {"[a]\nkey = pass\rword\n", "line 2: the value of \"key\" holds a control byte"},
      {"[a]\nx = 1\n\n[b]\nkey = pass\x1bword\n", "line 5: the value of \"key\" holds a control byte"},
      {std::string("[a]\nkey = pass") + '\0' + "word\n", "line 2: the value of \"key\" holds a control byte"},
      {"[a]\nkey = pass\x7fword\n", "line 2: the value of \"key\" holds a control byte"},
      {"[a]\nk\x01y = 1\n", "line 2: a key holds a control byte"},
      {"[a\x02]\nkey = 1\n", "line 1: a section name holds a control byte"},
      // Tab is allowed; CRs at the line end are the line end; comments and
      // lines that are neither section nor key are not read.
      {"[a]\r\nkey = one\ttwo\r\n; a \x1b comment\n\x07 no key here\n", ""},
  };
  const std::string path = TempPath("control.ini");
  for (const Row& row : rows) {
    WriteFile(path, row.text);
    Ini ini;
    ini.SetKeyValue("kept", "k", "v");
    ini.RefuseControlBytes();
    if (row.error.empty()) {
      EXPECT_NO_THROW(ini.LoadAdd(path)) << row.text;
      continue;
    }
    for (int load = 0; load < 2; ++load) {
      try {
        load == 0 ? ini.Load(path) : ini.LoadAdd(path);
        ADD_FAILURE() << "accepted: " << row.text;
      } catch (const VRNError& e) {
        EXPECT_EQ(e.What(), "Cannot read the ini file " + path + ": " + row.error + " (only tab is allowed)");
        EXPECT_EQ(e.What().find("word"), std::string::npos);
      }
      // Nothing of the refused file is read, and the document is as it was.
      EXPECT_EQ(ini.GetGroupNames(), std::vector<std::string>{"kept"}) << row.text;
    }
  }

  // A copy refuses as well; bytes named as allowed pass in values only.
  Ini strict;
  strict.RefuseControlBytes("\x7f");
  Ini copy(strict);
  EXPECT_NO_THROW(copy.LoadFromText("[a]\nspec = a=1\x7f" "b=2\n"));
  EXPECT_EQ(copy.GetKeyValue("a", "spec"), "a=1\x7f" "b=2");
  EXPECT_THROW(copy.LoadFromText("[a]\nspec = a\rb\n"), VRNError);
  EXPECT_THROW(copy.LoadFromText("[a]\nsp\x7f" "ec = 1\n"), VRNError);

  // Without the mode every byte is kept, as the other readers need.
  Ini plain;
  plain.LoadFromText("[a]\nkey = pass\rword\n");
  EXPECT_EQ(plain.GetKeyValue("a", "key"), "pass\rword");
  std::remove(path.c_str());
}
