#include "settings/ini_view.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/osl/ini.h"

namespace {

// The view must read every text exactly as the portability layer's Ini.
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
      EXPECT_EQ(*v, value) << key;
      const std::string_view* upper = view.Find(ToUpper(names[g]), ToUpper(key));
      ASSERT_NE(upper, nullptr) << key;
      EXPECT_EQ(*upper, value);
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
      "\n\n[last]\nk = no newline at end",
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
}
