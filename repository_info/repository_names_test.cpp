#include "repository_info/repository_names.h"
#include "text/secret_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace repinfo;

TEST(RepositoryNames, ConvertsIniKeysToStoreNames) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"tcp_host_name", "tcp-host-name"},
      {"1_level_sort_orders", "level-1-sort-order"},
      {"2_level_sort_fields", "level-2-sort-field"},
      {"3_level", "level-3"},
      // Only a "-level" that starts at the second character moves.
      {"ab_level_x", "ab-level-x"},
      {"level_1_sort_orders", "level-1-sort-order"},
      // Only the first occurrence of each suffix shrinks.
      {"a_sort_orders_sort_orders", "a-sort-order-sort-orders"},
      {"x_sort_fields_y_sort_fields", "x-sort-field-y-sort-fields"},
      // Store names pass through unchanged, so the extraction keeps them.
      {"level-1-sort-order", "level-1-sort-order"},
      {"ssl-pkcs12password", "ssl-pkcs12password"},
      {"repositoryname", "repositoryname"},
      {"", ""},
      {"_", "-"},
      // The character before "-level" is one character, not one byte.
      {"\xc3\xa9_level_x", "level-\xc3\xa9-x"},
      {"\xe2\x82\xac_level", "level-\xe2\x82\xac"},
      {"\xc3\xa9" "a_level_x", "\xc3\xa9" "a-level-x"},
      // A byte that starts no UTF-8 sequence counts as one character.
      {"\xff_level_x", "level-\xff-x"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertAttributeName(c.in), c.out) << c.in;
}

TEST(RepositoryNames, SplitsSettingsAtCommasButNeverTheName) {
  using List = std::vector<std::string>;
  EXPECT_EQ(SplitSetting("language", "en,,de,"), (List{"en", "de"}));
  EXPECT_EQ(SplitSetting("language", ",a,b,"), (List{"a", "b"}));
  EXPECT_EQ(SplitSetting("conversiondir", ",,"), List{});
  EXPECT_EQ(SplitSetting("conversiondir", ""), List{});
  EXPECT_EQ(SplitSetting("description", "Main archive"), (List{"Main archive"}));
  // Blanks around an entry belong to the list, not to the entry.
  EXPECT_EQ(SplitSetting("k", "a ,"), (List{"a"}));
  EXPECT_EQ(SplitSetting("language", "en , de,\tfr"), (List{"en", "de", "fr"}));
  EXPECT_EQ(SplitSetting("repositoryname", "Main Archive, Europe"), (List{"Main Archive, Europe"}));
  EXPECT_EQ(SplitSetting("repositoryname", ""), List{});
  // Ini keys match without regard to case, and so does this one.
  EXPECT_EQ(SplitSetting("RepositoryName", "Main Archive, Europe"), (List{"Main Archive, Europe"}));
}

TEST(RepositoryNames, TemplateNamesAndSecretNames) {
  for (const char* name : {"v_rep_default", "v_rep_common", "ksv_rep_default", "ksv_rep_common",
                           "V_REP_DEFAULT", "Ksv_Rep_Common"}) {
    EXPECT_TRUE(IsTemplateOrCommon(name)) << name;
  }
  for (const char* name : {"v_rep", "v_rep_default2", "kpm_rep_default", ""}) {
    EXPECT_FALSE(IsTemplateOrCommon(name)) << name;
  }
  EXPECT_TRUE(IsOfKind("V_Rep_main", kVRep));
  EXPECT_TRUE(IsOfKind("ksv_rep", kKsvRep));
  EXPECT_FALSE(IsOfKind("v_re", kVRep));
  EXPECT_FALSE(IsOfKind("kpm_rep_x", kKsvRep));
  for (const char* name : {"encrypt-password", "ssl-pkcs12password2", "SSL_PKCS12PASSWORD3",
                           "client-secret", "Password"}) {
    EXPECT_EQ(ShownValue(name, "hidden"), "*****") << name;
  }
  for (const char* name : {"tcp-host-name", "pass", "repositoryname"}) {
    EXPECT_EQ(ShownValue(name, "plain"), "plain") << name;
  }
}
