/*
 * Tests ImportQueryString on CDirectory: each named query parameter becomes a string leaf under
 * the given path, or under the node itself. Existing leaves take the new text, nameless parameters
 * are skipped, and the path argument ends the call as it began.
 */
#include <gtest/gtest.h>

#include <string>

#include "settings/attribute.h"
#include "text/query_string.h"

namespace {

// Marker texts stand in for a missing leaf or one holding no string, so a failed check shows which
// it was.
std::string StringAt(const CAttribute& node, const char* dotted) {
  const CAttribute* leaf = node.FindPath(CNamePath(dotted));
  if (!leaf) return "<missing>";
  const auto* value = dynamic_cast<const CStringValue*>(leaf->GetMyValue());
  return value ? value->GetString() : "<not a string>";
}

}  // namespace

TEST(ImportQueryString, StoresStringLeavesBelowThePathAndRestoresIt) {
  CDirectory root;
  root.SetValue(CNamePath("request.params.old"), CNumberValue(3), true);
  CQueryString query = ParseQueryString("user=Anna&count=42&empty=&a%FFb=x%FEy&count2=1.5");
  // Names fold to lower case, so this reaches the "request.params" directory set up above.
  CNamePath path("Request.Params");
  const CNamePath before = path;
  root.ImportQueryString(path, query);
  EXPECT_EQ(path, before);
  EXPECT_EQ(path.ToString(), "request.params");

  EXPECT_EQ(StringAt(root, "request.params.user"), "Anna");
  // Every value is stored as text, even one that reads as a number.
  EXPECT_EQ(StringAt(root, "request.params.count"), "42");  // a text, not a number
  EXPECT_EQ(StringAt(root, "request.params.count2"), "1.5");
  EXPECT_EQ(StringAt(root, "request.params.empty"), "");
  const CAttribute* params = root.FindPath(CNamePath("request.params"));
  ASSERT_NE(params, nullptr);
  // The empty value still makes a leaf, so there are six children.
  EXPECT_EQ(params->GetChildCount(), 6u);  // old + five parameters
  std::string ab;
  EXPECT_TRUE(params->GetChildString(CNameId("a&b"), ab));
  EXPECT_EQ(ab, "x#y");
  // An existing leaf takes the text in place of its number.
  CQueryString again;
  again.AddValue("old", "replaced");
  root.ImportQueryString(path, again);
  // The leaf keeps its place, so the child count stays six.
  EXPECT_EQ(StringAt(root, "request.params.old"), "replaced");
  EXPECT_EQ(params->GetChildCount(), 6u);
}

TEST(ImportQueryString, WithoutPathStoresOnTheNodeItself) {
  CDirectory node;
  // The number leaf "n" is later replaced by the text "7" rather than added beside it.
  node.SetChildNumber(CNameId("n"), 1);
  CQueryString query;
  query.AddValue("Name", "Value With Case");
  query.AddValue("n", "7");
  query.AddValue("", "no name");
  node.ImportQueryString(query);
  EXPECT_EQ(node.GetChildCount(), 2u);  // the nameless parameter is skipped
  EXPECT_EQ(StringAt(node, "name"), "Value With Case");
  EXPECT_EQ(StringAt(node, "n"), "7");

  // The path form skips it too and leaves no nameless leaf behind.
  CNamePath path("p");
  node.ImportQueryString(path, query);
  EXPECT_EQ(path.ToString(), "p");
  const CAttribute* p = node.FindPath(CNamePath("p"));
  ASSERT_NE(p, nullptr);
  // Only "name" and "n" appear under "p".
  EXPECT_EQ(p->GetChildCount(), 2u);
}

TEST(ImportQueryString, ParameterUnderALeafIsSkippedAndThePathStillRestored) {
  CDirectory root;
  root.SetValue(CNamePath("leaf"), CStringValue("v"), true);
  CQueryString query;
  query.AddValue("a", "1");
  CNamePath path("leaf");
  // "leaf" holds a string value, so "a" cannot be placed below it; the value stays "v".
  root.ImportQueryString(path, query);
  EXPECT_EQ(path.ToString(), "leaf");
  EXPECT_EQ(StringAt(root, "leaf"), "v");
}
