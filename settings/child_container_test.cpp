/*
 * Tests the child array of a directory through its public calls: children are added with the
 * AddLeaf and AddDirectory helpers, then looked up, deleted, copied and cleared. The tests check
 * when the name index appears, how the capacity grows, the "_" to "-" retry, and that the first
 * child of an id is the one found. Children are read back through Names, which walks begin/end in
 * insertion order, and NumberOf, which reads a leaf's number.
 */
#include "settings/child_container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/attribute.h"

namespace {

std::vector<std::string> Names(const CAttributeArray& a) {
  std::vector<std::string> out;
  for (const CAttribute* c : a) out.push_back(c->GetName());
  return out;
}

double NumberOf(const CAttribute* node) {
  // Valid only for leaves added with a double: the value is cast to CNumberValue without a check.
  return static_cast<const CNumberValue*>(node->GetMyValue())->GetNumber();
}

}  // namespace

TEST(ChildContainer, IndexFromTheEleventhChild) {
  CAttributeArray a;
  // Ten children stay at the linear limit, so Push builds no index; the eleventh passes it and
  // Push builds one over all eleven.
  for (int i = 0; i < 10; ++i) a.AddLeaf(CNameId("cc_" + std::to_string(i)), double(i));
  EXPECT_FALSE(a.HasIndex());
  a.AddLeaf(CNameId("cc_10"), 10.0);
  EXPECT_TRUE(a.HasIndex());
  for (int i = 0; i <= 10; ++i) {
    // The lookups use upper case and still expect the lower-case children, so they rely on CNameId
    // giving both spellings one id.
    const CAttribute* c = a.Find(CNameId("CC_" + std::to_string(i)));
    ASSERT_NE(c, nullptr) << i;
    EXPECT_EQ(NumberOf(c), i);
  }
  EXPECT_EQ(a.Find(CNameId("cc_none")), nullptr);
}

TEST(ChildContainer, GrowthSteps) {
  CAttributeArray a;
  std::vector<size_t> capacities;
  // A capacity is recorded each time a push grows the array. Grow goes 5, 10, 100, then adds
  // max(500, capacity/2): 100+500=600, 600+500=1100, 1100+550=1650, which holds the 1200 children.
  for (int i = 0; i < 1200; ++i) {
    a.AddDirectory(CNameId(i));
    if (capacities.empty() || capacities.back() != a.Capacity()) capacities.push_back(a.Capacity());
  }
  std::vector<size_t> want{5, 10, 100, 600, 1100, 1650};
  EXPECT_EQ(capacities, want);
  // CopyFrom allocates the source's capacity, not its count, so the copy also has 1650.
  CAttributeArray copy(a);
  EXPECT_EQ(copy.Capacity(), a.Capacity());
  EXPECT_EQ(copy.Count(), 1200u);
}

TEST(ChildContainer, DashedNames) {
  CAttributeArray a;
  a.AddLeaf(CNameId("report-list"), 1.0);
  a.AddLeaf(CNameId("title"), 2.0);
  // The child is "report-list": the lookup of "report_list" misses, then Find retries with the
  // dashed id and finds the same child.
  EXPECT_NE(a.Find(CNameId("report_list")), nullptr);
  EXPECT_EQ(a.Find(CNameId("report_list")), a.Find(CNameId("report-list")));
  // Delete has no dashed retry, so nothing is removed.
  EXPECT_FALSE(a.Delete(CNameId("report_list")));
  EXPECT_EQ(a.Count(), 2u);

  CAttributeArray b;
  b.AddLeaf(CNameId("report_list"), 1.0);
  // The retry only turns "_" into "-", never back, so a dashed lookup misses an underscored child.
  EXPECT_EQ(b.Find(CNameId("report-list")), nullptr);
  // A failed lookup with "_" interns the dashed form.
  EXPECT_EQ(CStringTable::Instance().GetId("dash-never-seen-zq", false), -1);
  EXPECT_EQ(b.Find(CNameId("dash_never_seen_zq")), nullptr);
  EXPECT_GE(CStringTable::Instance().GetId("dash-never-seen-zq", false), 0);
  EXPECT_EQ(MakeDashedNameId(CNameId("a_b_c")).GetText(), "a-b-c");
  // With an index too.
  for (int i = 0; i < 20; ++i) a.AddLeaf(CNameId(i), double(i));
  EXPECT_EQ(NumberOf(a.Find(CNameId("report_list"))), 1);
}

TEST(ChildContainer, DeleteKeepsOrderAndLookups) {
  CAttributeArray a;
  for (int i = 0; i < 20; ++i) a.AddLeaf(CNameId("del_" + std::to_string(i)), double(i));
  // With 20 children the array has an index; Delete shifts the later children down and rebuilds
  // the index for the 19 left, so the second delete finds nothing.
  EXPECT_TRUE(a.Delete(CNameId("del_7")));
  EXPECT_FALSE(a.Delete(CNameId("del_7")));
  EXPECT_EQ(a.Count(), 19u);
  for (int i = 0; i < 20; ++i) {
    const CAttribute* c = a.Find(CNameId("del_" + std::to_string(i)));
    if (i == 7) {
      EXPECT_EQ(c, nullptr);
    } else {
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(NumberOf(c), i);
    }
  }
  std::vector<std::string> names = Names(a);
  ASSERT_EQ(names.size(), 19u);
  EXPECT_EQ(names[6], "del_6");
  EXPECT_EQ(names[7], "del_8");
  EXPECT_EQ(a.At(18)->GetName(), "del_19");
  EXPECT_EQ(a.At(19), nullptr);
}

TEST(ChildContainer, PushOfNothing) {
  CAttributeArray a;
  // Push rejects nullptr before growing, so no array is allocated and the capacity stays 0.
  EXPECT_FALSE(a.Push(nullptr));
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.Capacity(), 0u);
}

// With two children of one id the first added wins, whatever the count,
// the index state, a copy or a delete.
TEST(ChildContainer, FirstAddedWins) {
  // The twins sit at positions 0 and extra+1 of 2+2*extra children: 0 and 3 stay linear, 9 makes
  // the second twin the eleventh child, whose push builds the index, and larger counts add it to
  // an existing index, where IndexAdd keeps the earlier slot.
  for (int extra : {0, 3, 9, 10, 30, 300}) {
    CAttributeArray a;
    a.AddLeaf(CNameId("twin"), 1.0);
    for (int i = 0; i < extra; ++i) a.AddLeaf(CNameId("fill_" + std::to_string(i)), 0.0);
    a.AddLeaf(CNameId("twin"), 2.0);
    for (int i = 0; i < extra; ++i) a.AddLeaf(CNameId("more_" + std::to_string(i)), 0.0);
    EXPECT_EQ(NumberOf(a.Find(CNameId("twin"))), 1) << extra;
    CAttributeArray copy(a);
    EXPECT_EQ(NumberOf(copy.Find(CNameId("twin"))), 1) << extra;
    // With extra 0 there is no "fill_0" to delete.
    ASSERT_TRUE(a.Delete(CNameId("fill_0")) || extra == 0);
    EXPECT_EQ(NumberOf(a.Find(CNameId("twin"))), 1) << extra;
    // Deleting the first makes the second the one found.
    ASSERT_TRUE(a.Delete(CNameId("twin")));
    EXPECT_EQ(NumberOf(a.Find(CNameId("twin"))), 2) << extra;
  }
}

TEST(ChildContainer, CopyAndClear) {
  CAttributeArray a;
  // AddDirectory returns the new child, on which the nested leaf is added.
  a.AddDirectory(CNameId("d"))->AddLeaf(CNameId("x"), "y");
  a.AddLeaf(CNameId("n"), 4.0);
  CAttributeArray b;
  b.AddLeaf(CNameId("old"), 1.0);
  b = a;
  EXPECT_EQ(Names(b), (std::vector<std::string>{"d", "n"}));
  // Assignment clones the children, so the pointers differ while the trees compare equal.
  EXPECT_NE(b.Find(CNameId("d")), a.Find(CNameId("d")));
  EXPECT_TRUE(b.Find(CNameId("d"))->Equals(*a.Find(CNameId("d"))));
  EXPECT_TRUE(b.HasIndex());  // a copy keeps an index even when small
  // The push finds room in the 32-slot index (3 children keep it at most half full) and adds to
  // it.
  b.AddLeaf(CNameId("later"), 1.0);
  EXPECT_NE(b.Find(CNameId("later")), nullptr);
  const CAttributeArray& self = b;
  // Self-assignment is skipped by operator= and by CopyFrom, so the children stay.
  b = self;
  EXPECT_EQ(b.Count(), 3u);
  b.Clear();
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.Capacity(), 0u);
  // The move constructor is deleted and no move assignment is declared, so the temporary is copied
  // in through operator=; copying an empty array leaves b empty.
  b = CAttributeArray();
  EXPECT_TRUE(b.IsEmpty());
}

TEST(ChildContainer, LookupsStayFastInAnyOrder) {
  // Ids arriving in falling order must not make pushes or lookups slow.
  std::vector<CNameId> ids;
  // Ids are interned in rising order but pushed in falling order; the index is built at the
  // eleventh push, then doubled by GrowIndex whenever a push would make it more than half full.
  for (int i = 0; i < 50000; ++i) ids.emplace_back("order_" + std::to_string(i));
  CAttributeArray a;
  for (int i = 49999; i >= 0; --i) a.AddLeaf(ids[i], double(i));
  for (int i = 0; i < 50000; i += 997) EXPECT_EQ(NumberOf(a.Find(ids[i])), i);
}
