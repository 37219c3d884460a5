#include "settings/ini_view.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/osl/ini.h"
#include "platform/osl/strings.h"

namespace {

// Groups and keys read exactly as with the portability layer's Ini, and
// values too once trimmed as Ini trims them.
void ExpectSameAsIni(const std::string& text) {
  Ini ini;
  ini.LoadFromText(text);
  IniView view(text);
  std::vector<std::string> names = ini.GetGroupNames();
  ASSERT_EQ(view.GroupCount(), names.size()) << text;
  for (size_t g = 0; g < names.size(); ++g) {
    EXPECT_EQ(view.GroupName(g), names[g]) << text;
    const IniKeyMap* keys = ini.GetGroupProperty(names[g]);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(view.Keys(g).size(), keys->size()) << text;
    for (const auto& [key, value] : *keys) {
      const std::string_view* v = view.Find(names[g], key);
      ASSERT_NE(v, nullptr) << key;
      EXPECT_EQ(TrimIniSpace(*v), value) << key;
      const std::string_view* upper = view.Find(ToUpper(names[g]), ToUpper(key));
      ASSERT_NE(upper, nullptr) << key;
      EXPECT_EQ(TrimIniSpace(*upper), value);
    }
  }
}

}  // namespace

TEST(IniView, ReadsLikeIni) {
  const char* texts[] = {
      "",
      "[a]\nk = v\n",
      "  [ A b ]  \r\n  Key\t=\t value with  blanks \t\r\n",
      "k = before any group\n[g]\nx=1\n",
      "[g]\nk = 1\nK = 2\n[G]\nk = 3\nother = 4\n",
      "; comment\n[g]\n;k = no\n  ; also no\nline without equals\nk==v=w\n",
      "[]\n= empty key\n[x\nk = in x?\n[y]z]\nq = 1\n",
      "[a]b]\nk = v\n[\n]\n",
      "[g]\nk = v\r\r\n",
      "[g]\nk =  a = b \t\nx=y = z\n  q  =  w  \r\n",
      "\n\n[last]\nk = no newline at end",
      // A group that comes back after others: its keys are gathered, the
      // later value of a key replacing the earlier in its first place.
      "[a]\nk = 1\nx = 0\n[b]\nk = 2\n[A]\nK = 3\nn = 4\n[b]\nm = 5\nk = 6\n[c]\n",
      "k = 1\n[g]\nk = 2\n[]\nk = 3\nj = 4\n",
  };
  for (const char* t : texts) ExpectSameAsIni(t);
  std::string many = "[big]\n";
  for (int i = 0; i < 100; ++i) many += "key" + std::to_string(i % 60) + " = " + std::to_string(i) + "\n";
  ExpectSameAsIni(many);
  IniView view(many);
  ASSERT_NE(view.Find("BIG", "KEY5"), nullptr);
  EXPECT_EQ(*view.Find("big", "key5"), "65");
  EXPECT_EQ(view.Find("big", "nokey"), nullptr);
  EXPECT_EQ(view.Find("nogroup", "key5"), nullptr);
  EXPECT_EQ(view.FindGroup("nogroup"), IniView::npos);
  // The same keys in two runs of the group, another group between them.
  std::string split = "[big]\n";
  for (int i = 0; i < 100; ++i) {
    if (i == 50) split += "[other]\nkey5 = other\n[BIG]\n";
    split += "key" + std::to_string(i % 60) + " = " + std::to_string(i) + "\n";
  }
  ExpectSameAsIni(split);
  IniView gathered(split);
  EXPECT_EQ(gathered.Keys(0).size(), 60u);
  EXPECT_EQ(gathered.Keys(0)[5].first, "key5");
  EXPECT_EQ(*gathered.Find("big", "KEY5"), "65");
  EXPECT_EQ(*gathered.Find("other", "key5"), "other");
}

TEST(IniView, ValuesFollowTheAttributeFileRule) {
  struct Row {
    const char* text;
    const char* want;  // the value of [g] k
  } rows[] = {
      {"[g]\nk = v\n", "v"},
      {"[g]\nk =  \n", " "},                 // the writer's line of one blank
      {"[g]\nk = \t a b \t\n", "\t a b \t"},  // verbatim after the first " = "
      {"[g]\nk = \n", ""},
      {"[g]\nk = a = b\n", "a = b"},
      {"[g]\nk = v \r\n", "v "},             // a CRLF line end is a line end
      {"[g]\n  k   =  x  \n", " x  "},         // " = " found after the trimmed key
      {"[g]\nk=v\n", "v"},                    // by hand: split at "=" and trimmed
      {"[g]\nk\t=\t v \t\n", "v"},
      {"[g]\nk= v \r\n", "v"},
      {"[g]\nk==v\n", "=v"},
      {"[g]\nk =\n", ""},
      {"[g]\nk =v \n", "v"},
      {"[g]\nk= = v\n", "= v"},                 // the first "=" splits, here by hand
  };
  for (const Row& r : rows) {
    IniView view(r.text);
    const std::string_view* v = view.Find("g", "k");
    ASSERT_NE(v, nullptr) << r.text;
    EXPECT_EQ(*v, r.want) << r.text;
    EXPECT_EQ(view.BadValueCount(), 0u) << r.text;
  }
}

TEST(IniView, ControlBytesInValuesAreCounted) {
  struct Row {
    std::string text;
    size_t line;
    const char* key;
  } rows[] = {
      {"[g]\nok = a\tb\nk = pass\rword\n", 3, "k"},
      {"[g]\nk = v\r\r\n", 2, "k"},
      {"[g]\nk=v\r\r\n", 2, "k"},
      {std::string("[g]\n\nx = a\0b\n", 14), 3, "x"},
      {"[g]\nesc = \x1b[0m\ndel = \x7f\n", 2, "esc"},
  };
  for (const Row& r : rows) {
    IniView view(r.text);
    EXPECT_GE(view.BadValueCount(), 1u) << r.text;
    EXPECT_EQ(view.FirstBadValue().line, r.line) << r.text;
    EXPECT_EQ(view.FirstBadValue().group, "g") << r.text;
    EXPECT_EQ(view.FirstBadValue().key, r.key) << r.text;
  }
  EXPECT_EQ(IniView("[g]\nk = tab\there\n[\x01]\n").BadValueCount(), 0u);
}
