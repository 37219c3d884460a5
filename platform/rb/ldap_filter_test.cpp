/*
 * Checks VRNRBFilter against two attribute sets, its rejection of malformed filters, and
 * VRNRBWildcardMatch.
 */
#include "platform/rb/ldap_filter.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/osl/strings.h"
#include "platform/rb/rb_error.h"

namespace {

using Attributes = std::map<std::string, std::string, NoCaseLess>;

// Looks attributes up in a case-insensitive map, so a filter's "Product" finds "product"; an
// absent name gives nullopt.
bool Match(const std::string& filter, const Attributes& attributes) {
  return VRNRBFilter(filter).Matches([&](std::string_view name) -> std::optional<std::string> {
    auto found = attributes.find(std::string(name));
    if (found == attributes.end()) return std::nullopt;
    return found->second;
  });
}

const Attributes kQuillex = {{"component-id", "/ZTL_Software/vrnkel/Config/configurations/qx/qxmain"},
                             {"installation-name", "qxmain"},
                             {"management-type", "Configurations"},
                             {"product", "Quillex Server"},
                             {"computer-name", "host1"}};
// The product value holds literal '*'s, which a filter can match only as the escape "\2a".
const Attributes kOther = {{"installation-name", "rm1"},
                           {"management-type", "configurations"},
                           {"product", "Report *Manager*"}};

}  // namespace

TEST(LdapFilterTest, Table) {
  struct Case {
    const char* filter;
    bool quillex;
    bool other;
  } cases[] = {
      {"(&(management-type=Configurations)(installation-name=qxmain))", true, false},
      {"(!(product=*Quillex*))", false, true},
      {"(computer-name=*)", true, false},
      {"(product=Report \\2aManager\\2a)", false, true},
      {"(product=*\\2a*)", false, true},
      {"(|(installation-name=rm1)(installation-name=QXMAIN))", true, true},
      {"(management-type=CONFIGURATIONS)", true, true},
      {"(Product=quillex*)", true, false},
      {"(product=*server)", true, false},
      {"(product=Q*ll*x*S*r)", true, false},
      {"(product=Q*x*x)", false, false},
      {"(component-id=*/qx/*)", true, false},
      {"(&(management-type=Configurations)(component-id=*/qx/*)(installation-name=qxmain))", true,
       false},
      {"(missing=*)", false, false},
      {"(!(missing=x))", true, true},
  };
  // Each row runs on both attribute sets, with an expected result for each.
  for (const Case& c : cases) {
    EXPECT_EQ(Match(c.filter, kQuillex), c.quillex) << c.filter;
    EXPECT_EQ(Match(c.filter, kOther), c.other) << c.filter;
  }
}

TEST(LdapFilterTest, MalformedFiltersThrow) {
  // "(a=\2)" has too few hex digits, "(a=b(c))" an unescaped '(', "(!(a=b)(c=d))" two children
  // under Not, and "(a=x**y)" an empty inner piece.
  const char* bad[] = {"(a=b",   "a=b",       "",        "(a=b))",   "(&)",       "(=b)",
                       "(a=\\2)", "(a=\\zz)", "(a>=1)",  "(a~=b)",   "(a=b(c))",  "(!(a=b)(c=d))",
                       "(a=x**y)", "(|(a=b)"};
  for (const char* filter : bad) {
    EXPECT_THROW(VRNRBFilter{filter}, VRNRBexception) << filter;
  }
}

TEST(LdapFilterTest, Wildcards) {
  EXPECT_TRUE(VRNRBWildcardMatch("*", ""));
  EXPECT_TRUE(VRNRBWildcardMatch("*", "anything"));
  EXPECT_TRUE(VRNRBWildcardMatch("Qx-*", "qx-host"));
  EXPECT_TRUE(VRNRBWildcardMatch("*port", "QX-PORT"));
  // The second '*' absorbs "YbZ" before "c" matches the last character; without that final "c" the
  // next case fails.
  EXPECT_TRUE(VRNRBWildcardMatch("a*b*c", "aXbYbZc"));
  EXPECT_FALSE(VRNRBWildcardMatch("a*b*c", "aXbYbZ"));
  // Without a trailing '*' the whole text must match, so a matching prefix is not enough.
  EXPECT_FALSE(VRNRBWildcardMatch("host", "hostname"));
}
