#include "settings/attribute.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/osl/log_capture.h"
#include "test_support/test_support.h"

namespace {

// The dump example: root / user / generalsettings {qxport 7777, language
// "english"}, and an empty directory extentions.
std::unique_ptr<CDirectory> ExampleTree() {
  auto root = std::make_unique<CDirectory>();
  CAttribute* gs = root->AddDirectory("User")->AddDirectory("GeneralSettings");
  gs->AddLeaf("QxPort", 7777.0);
  gs->AddLeaf("language", "english");
  root->AddDirectory("Extentions");
  return root;
}

// Runs every node of a subtree (no recursion in the test itself).
void ForEach(const CAttribute& node, const std::function<void(const CAttribute&)>& fn) {
  std::vector<const CAttribute*> stack{&node};
  while (!stack.empty()) {
    const CAttribute* n = stack.back();
    stack.pop_back();
    fn(*n);
    for (const CAttribute* c : n->Children()) stack.push_back(c);
  }
}

}  // namespace

TEST(AttributeTree, DumpMatchesGolden) {
  auto root = ExampleTree();
  std::string out;
  root->Dump(out, 0);
  VrnExpectGolden(VRN_SOURCE_ROOT "/settings/testdata/dump_example.txt", out);
}

TEST(AttributeTree, DumpMasksSecrets) {
  CDirectory root("r");
  root.AddLeaf("Password", "p1");
  root.AddDirectory("OAuth2ClientSecret")->AddLeaf("value", "s3cr3t");
  root.AddLeaf("Host", "h");
  std::string out;
  root.Dump(out, 0);
  EXPECT_EQ(out, "r\r\n\tpassword - \"*****\"\r\n\toauth2clientsecret\r\n\t\tvalue - \"*****\"\r\n\thost - \"h\"\r\n");
}

TEST(AttributeTree, GetValue) {
  LogCapture log;
  auto root = ExampleTree();
  // The empty path on a directory: the shared error value, no record.
  EXPECT_EQ(root->GetValue(CNamePath()), CAttribute::GetErrorValue());
  EXPECT_EQ(log.Count(), 0u);
  CLeafAttribute leaf(CNameId("n"), 3.0);
  EXPECT_EQ(leaf.GetValue(CNamePath()), leaf.GetMyValue());

  const CValueObj* port = root->GetValue(CNamePath("user.generalsettings.QXPORT"));
  ASSERT_EQ(port->GetType(), kNumberValue);
  EXPECT_EQ(static_cast<const CNumberValue*>(port)->GetNumber(), 7777);
  EXPECT_EQ(log.Count(), 0u);

  const CValueObj* missing = root->GetValue(CNamePath("User.Missing.Thing"));
  EXPECT_EQ(missing->GetType(), kErrorValue);
  EXPECT_EQ(static_cast<const CErrorValue*>(missing)->GetCode(), 0);
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_NE(log.Records()[0].text.find("ZTLQXS1201E"), std::string::npos);
  EXPECT_NE(log.Records()[0].text.find("user.missing.thing"), std::string::npos);
  EXPECT_EQ(log.Records()[0].severity, 3);
  EXPECT_EQ(log.Records()[0].source, "CAttribute::GetValue");
  // A path that runs into a leaf is a missing node.
  EXPECT_EQ(root->GetValue(CNamePath("user.generalsettings.qxport.deeper"))->GetType(), kErrorValue);
  EXPECT_TRUE(root->HasValue(CNamePath("user.generalsettings.language")));
  EXPECT_FALSE(root->HasValue(CNamePath("user.generalsettings")));
  EXPECT_FALSE(root->HasValue(CNamePath("nope")));
}

TEST(AttributeTree, SetValue) {
  CDirectory root;
  EXPECT_FALSE(root.SetValue(CNamePath("a.b.c"), CNumberValue(1), false));
  EXPECT_EQ(root.GetChildCount(), 0u);
  EXPECT_TRUE(root.SetValue(CNamePath("a.b.c"), CNumberValue(1), true));
  const CAttribute* a = root.FindPath(CNamePath("a"));
  ASSERT_TRUE(a && a->IsDirectory());
  ASSERT_TRUE(root.FindPath(CNamePath("a.b"))->IsDirectory());
  EXPECT_FALSE(root.FindPath(CNamePath("a.b.c"))->IsDirectory());
  // Overwrite in place, changing the kind of value.
  EXPECT_TRUE(root.SetValue(CNamePath("A.B.C"), CStringValue("t"), false));
  EXPECT_EQ(static_cast<const CStringValue*>(root.GetValue(CNamePath("a.b.c")))->GetString(), "t");
  EXPECT_EQ(root.FindPath(CNamePath("a.b"))->GetChildCount(), 1u);
  // Through a leaf, and onto a directory: refused, children left alone.
  EXPECT_FALSE(root.SetValue(CNamePath("a.b.c.d"), CNumberValue(1), true));
  EXPECT_FALSE(root.SetValue(CNamePath("a.b"), CNumberValue(1), true));
  EXPECT_EQ(root.FindPath(CNamePath("a.b"))->GetChildCount(), 1u);
  root.AddLeaf("leaf", 1.0);
  EXPECT_FALSE(root.SetValue(CNamePath("leaf.x"), CNumberValue(2), true));
}

TEST(AttributeTree, ChildAccess) {
  CDirectory root;
  root.AddLeaf("num", 5.0);
  root.AddDirectory("dir");
  EXPECT_TRUE(root.SetChildString("num", "now text"));
  std::string s;
  EXPECT_TRUE(root.GetChildString("NUM", s));
  EXPECT_EQ(s, "now text");
  EXPECT_FALSE(root.SetChildString("dir", "x"));
  EXPECT_TRUE(root.SetChildNumber("new", -2.7));
  EXPECT_EQ(root.GetChildCount(), 3u);

  int32_t i = 99;
  EXPECT_TRUE(root.GetChildInt("new", i));
  EXPECT_EQ(i, -2);
  i = 99;
  EXPECT_FALSE(root.GetChildInt("num", i));  // a string
  EXPECT_EQ(i, 99);
  EXPECT_FALSE(root.GetChildInt("missing", i));
  double d = 0;
  EXPECT_TRUE(root.GetChildNumber("new", d));
  EXPECT_EQ(d, -2.7);
  s = "unchanged";
  EXPECT_FALSE(root.GetChildString("new", s));
  EXPECT_EQ(s, "unchanged");

  // Conversions to int clamp instead of overflowing.
  struct Row {
    double in;
    int32_t want;
  } rows[] = {
      {1e10, std::numeric_limits<int32_t>::max()},
      {-1e10, std::numeric_limits<int32_t>::min()},
      {std::nan(""), 0},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::max()},
      {-std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::min()},
      {2147483647.9, std::numeric_limits<int32_t>::max()},
      {-2147483648.5, std::numeric_limits<int32_t>::min()},
      {12.7, 12},
  };
  for (const Row& r : rows) {
    root.SetChildNumber("clamp", r.in);
    ASSERT_TRUE(root.GetChildInt("clamp", i));
    EXPECT_EQ(i, r.want) << r.in;
  }
  EXPECT_EQ(ClampToInt64(1e300), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(ClampToInt64(-1e300), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(ClampToInt64(std::nan("")), 0);
}

TEST(AttributeTree, LeavesAndPlainNodesHaveNoChildren) {
  CLeafAttribute leaf(CNameId("l"), "v");
  EXPECT_EQ(leaf.AddDirectory("x"), nullptr);
  EXPECT_EQ(leaf.AddLeaf("x", 1.0), nullptr);
  EXPECT_FALSE(leaf.DeleteChild("x"));
  EXPECT_EQ(leaf.GetOrCreateDirectory("x"), nullptr);
  EXPECT_FALSE(leaf.SetChildString("x", "y"));
  EXPECT_TRUE(leaf.Children().empty());
  // A leaf may be handed its own value.
  EXPECT_TRUE(leaf.SetMyValue(*leaf.GetMyValue()));
  EXPECT_TRUE(leaf.SetMyValue(static_cast<const CStringValue*>(leaf.GetMyValue())->GetString()));
  EXPECT_EQ(static_cast<const CStringValue*>(leaf.GetMyValue())->GetString(), "v");
  CAttribute plain("p");
  EXPECT_EQ(plain.GetMyValue(), CAttribute::GetErrorValue());
  EXPECT_FALSE(plain.SetMyValue(1.0));
  std::unique_ptr<CAttribute> pc(plain.Clone());
  EXPECT_EQ(pc->GetName(), "p");
  CDirectory dir("d");
  EXPECT_FALSE(dir.SetMyValue("x"));
  EXPECT_TRUE(dir.IsEmpty());
}

// Every value a leaf held stays readable while the leaf lives, however
// often its kind changes (the first one is kept in the leaf itself, later
// ones beside it), and copies hold values of their own.
TEST(AttributeTree, ValuesOutliveKindChanges) {
  CDirectory root;
  const std::string long_text(40, 'q');  // beyond the short-string buffer
  CAttribute* leaf = root.AddLeaf("k", long_text);
  const CValueObj* first = leaf->GetMyValue();
  const std::string& first_text = static_cast<const CStringValue*>(first)->GetString();
  ASSERT_TRUE(leaf->SetMyValue(5.0));
  const CValueObj* second = leaf->GetMyValue();
  ASSERT_TRUE(leaf->SetMyValue("again and again, a long text"));
  const std::string& third_text = static_cast<const CStringValue*>(leaf->GetMyValue())->GetString();
  ASSERT_TRUE(leaf->SetMyValue(CErrorValue(7)));
  ASSERT_TRUE(leaf->SetMyValue(6.0));
  std::vector<std::string> reuse(16, long_text);  // blocks of the freed sizes, if any were freed
  EXPECT_EQ(first->GetType(), kStringValue);
  EXPECT_EQ(first_text, long_text);
  EXPECT_EQ(static_cast<const CNumberValue*>(second)->GetNumber(), 5.0);
  EXPECT_EQ(third_text, "again and again, a long text");
  EXPECT_EQ(static_cast<const CNumberValue*>(leaf->GetMyValue())->GetNumber(), 6.0);

  // A leaf made with its number in place keeps every earlier value too.
  CAttribute* number_leaf = root.AddLeaf("m", 2.5);
  const CValueObj* number_first = number_leaf->GetMyValue();
  ASSERT_TRUE(number_leaf->SetMyValue(long_text));
  ASSERT_TRUE(number_leaf->SetMyValue(3.5));
  EXPECT_EQ(static_cast<const CNumberValue*>(number_first)->GetNumber(), 2.5);
  EXPECT_EQ(static_cast<const CNumberValue*>(number_leaf->GetMyValue())->GetNumber(), 3.5);

  // Clones and copies of each kind of leaf, the error kind included, made
  // directly (values on the heap) and by New (numbers and texts in place).
  std::vector<std::unique_ptr<CLeafAttribute>> made;
  made.emplace_back(CLeafAttribute::New(CNameId("t"), long_text));
  made.emplace_back(CLeafAttribute::New(CNameId("n"), -1.5));
  made.emplace_back(CLeafAttribute::New(CNameId("e"), CErrorValue(3)));
  made.emplace_back(CLeafAttribute::New(CNameId("v"), CStringValue("short")));
  made.emplace_back(new CLeafAttribute(CNameId("t"), long_text));
  made.emplace_back(new CLeafAttribute(CNameId("n"), -1.5));
  made.emplace_back(new CLeafAttribute(CNameId("e"), CErrorValue(3)));
  for (const auto& made_leaf : made) {
    const CLeafAttribute& original = *made_leaf;
    std::unique_ptr<CAttribute> clone(original.Clone());
    CLeafAttribute copy(original);
    for (const CAttribute* other : {static_cast<const CAttribute*>(clone.get()), static_cast<const CAttribute*>(&copy)}) {
      EXPECT_TRUE(other->Equals(original)) << original.GetName();
      EXPECT_NE(other->GetMyValue(), original.GetMyValue());
    }
    EXPECT_TRUE(copy.SetMyValue("changed"));
    EXPECT_FALSE(copy.Equals(original));
  }
  EXPECT_TRUE(root.DeleteChild(CNameId("k")));
}

TEST(AttributeTree, GetOrCreateDirectory) {
  CDirectory root;
  root.AddLeaf("leaf", "x");
  EXPECT_EQ(root.GetOrCreateDirectory("leaf"), nullptr);
  EXPECT_EQ(root.GetChildCount(), 1u);
  CAttribute* d = root.GetOrCreateDirectory("d");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(root.GetOrCreateDirectory("D"), d);
  CAttribute* deep = root.GetOrCreateDirectoryPath(CNamePath("d.e.f"));
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(root.FindPath(CNamePath("d.e.f")), deep);
  EXPECT_EQ(root.GetOrCreateDirectoryPath(CNamePath("leaf.x")), nullptr);
  EXPECT_TRUE(root.SetXmlInfo(CNameId("Tag"), CNameId("Attr")));
  std::string s;
  EXPECT_TRUE(root.FindChild(GetXmlInfoId())->GetChildString(GetXmlTagNameId(), s));
  EXPECT_EQ(s, "tag");
}

TEST(AttributeTree, Delete) {
  LogCapture log;
  auto root = ExampleTree();
  EXPECT_FALSE(root->Delete(CNamePath("nothere")));
  EXPECT_EQ(log.Count(), 0u);
  EXPECT_FALSE(root->Delete(CNamePath("missing.b")));
  EXPECT_EQ(log.CountContaining("ZTLQXS1209E"), 1u);
  EXPECT_EQ(log.CountContaining("347"), 1u);
  EXPECT_FALSE(root->Delete(CNamePath()));
  EXPECT_EQ(log.CountContaining("ZTLQXS1203E"), 1u);
  EXPECT_EQ(log.CountContaining("delete"), 1u);
  EXPECT_FALSE(root->Delete(CNamePath("user.generalsettings.nothere")));
  EXPECT_EQ(log.Count(), 2u);  // a missing last child is no error
  EXPECT_TRUE(root->Delete(CNamePath("User.GeneralSettings.QxPort")));
  EXPECT_EQ(root->FindPath(CNamePath("user.generalsettings"))->GetChildCount(), 1u);
  EXPECT_TRUE(root->Delete(CNamePath("extentions")));
  EXPECT_TRUE(root->DeleteChildNamed("USER"));
  EXPECT_TRUE(root->IsEmpty());
}

TEST(AttributeTree, EqualsAndClone) {
  auto a = ExampleTree();
  auto b = ExampleTree();
  EXPECT_TRUE(a->Equals(*b));
  b->FindPath(CNamePath("user.generalsettings"))->SetChildString("language", "ENGLISH");
  EXPECT_TRUE(a->Equals(*b));  // strings ignore case
  b->FindPath(CNamePath("user.generalsettings"))->SetChildNumber("qxport", 7778);
  EXPECT_TRUE(a->NotEquals(*b));

  // Same children in another order are not equal.
  CDirectory x, y;
  x.AddLeaf("p", 1.0);
  x.AddLeaf("q", 2.0);
  y.AddLeaf("q", 2.0);
  y.AddLeaf("p", 1.0);
  EXPECT_FALSE(x.Equals(y));
  // A directory never equals a leaf with a real value; empty directories of
  // one name are equal.
  EXPECT_FALSE(CDirectory("n").Equals(CLeafAttribute(CNameId("n"), 1.0)));
  EXPECT_TRUE(CDirectory("n").Equals(CDirectory("N")));
  EXPECT_FALSE(CDirectory("n").Equals(CDirectory("m")));
  CDirectory longer;
  longer.AddLeaf("p", 1.0);
  EXPECT_FALSE(longer.Equals(CDirectory()));
  EXPECT_FALSE(CDirectory().Equals(longer));

  std::unique_ptr<CAttribute> clone(a->Clone());
  EXPECT_TRUE(clone->Equals(*a));
  std::set<const CAttribute*> original;
  ForEach(*a, [&](const CAttribute& n) { original.insert(&n); });
  ForEach(*clone, [&](const CAttribute& n) { EXPECT_EQ(original.count(&n), 0u); });
  CDirectory copy(*a);
  EXPECT_TRUE(copy.Equals(*a));
  CDirectory assigned("other");
  assigned.AddLeaf("gone", 1.0);
  assigned = *a;
  EXPECT_TRUE(assigned.Equals(*a));
  const CDirectory& self = assigned;
  assigned = self;
  EXPECT_TRUE(assigned.Equals(*a));
}

TEST(AttributeTree, DeepTreesWithinTheFileBound) {
  // The attribute file bounds a type's path to 256 levels; the recursive
  // operations must handle such trees comfortably.
  CDirectory root;
  CAttribute* node = &root;
  for (int i = 0; i < 2000; ++i) node = node->AddDirectory("level");
  node->AddLeaf("end", 1.0);
  std::unique_ptr<CAttribute> clone(root.Clone());
  EXPECT_TRUE(clone->Equals(root));
  std::string out;
  root.Dump(out, 0);
  EXPECT_GT(out.size(), 2000u);
}

// Leaves built on one thread and freed on another, while both keep
// building: each thread's free list trades with the others through the
// shared one (in batches, and whole when a thread ends), and no leaf is
// handed out twice.
TEST(AttributeTree, LeavesMadeAndFreedOnDifferentThreads) {
  constexpr int kLeaves = 5000;  // several batches
  auto build = [](int round) {
    auto tree = std::make_unique<CDirectory>();
    for (int i = 0; i < kLeaves; ++i) tree->AddLeaf(CNameId(i), static_cast<double>(round * kLeaves + i));
    return tree;
  };
  auto intact = [](const CDirectory& tree, int round) {
    int i = 0;
    for (const CAttribute* leaf : tree.Children()) {
      double number = 0;
      if (!tree.GetChildNumber(leaf->GetNameId(), number) || number != round * kLeaves + i) return false;
      ++i;
    }
    return i == kLeaves;
  };
  for (int round = 0; round < 4; ++round) {
    std::unique_ptr<CDirectory> made;
    std::thread maker([&] { made = build(round); });
    maker.join();  // the maker's blocks left over go to the shared list
    std::unique_ptr<CDirectory> mine = build(round + 1);
    std::thread freer([&] {
      EXPECT_TRUE(intact(*made, round));
      made.reset();  // more than two batches: handed on while freeing
      std::unique_ptr<CDirectory> again = build(round + 2);
      EXPECT_TRUE(intact(*again, round + 2));
    });
    freer.join();
    EXPECT_TRUE(intact(*mine, round + 1));
  }
}
