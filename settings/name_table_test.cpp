#include "settings/name_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <sstream>
#include <vector>

#include "text/text_functions.h"

namespace {

std::string Unique(const std::string& stem) {
  static std::atomic<int> n{0};
  return stem + "-" + std::to_string(n++) + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
}

}  // namespace

TEST(NameTable, FoldsCaseAndKeepsLowerCaseText) {
  CNameId a("Path"), b("PATH"), c("path");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  EXPECT_EQ(a.GetText(), "path");
  EXPECT_FALSE(a.IsEmpty());
}

TEST(NameTable, EmptyTextAndUnknownIds) {
  CStringTable& t = CStringTable::Instance();
  int32_t before = t.Count();
  EXPECT_EQ(t.GetId("", true), -1);
  EXPECT_EQ(t.GetId("", false), -1);
  EXPECT_EQ(t.Count(), before);
  EXPECT_TRUE(CNameId("").IsEmpty());
  EXPECT_TRUE(CNameId().IsEmpty());
  EXPECT_EQ(&t.GetText(-1), &GetEmptyString());
  EXPECT_EQ(&t.GetText(-7), &GetEmptyString());
  EXPECT_EQ(&t.GetText(t.Count()), &GetEmptyString());
  EXPECT_EQ(CNameId().GetText(), "");

  std::string fresh = Unique("Never-Seen");
  EXPECT_EQ(t.GetId(fresh, false), -1);
  EXPECT_EQ(t.Count(), before);
  int32_t id = t.GetId(fresh, true);
  EXPECT_EQ(id, before);
  EXPECT_EQ(t.Count(), before + 1);
  EXPECT_EQ(t.GetText(id), LowerCase(fresh));
}

TEST(NameTable, GrowsWithoutMovingTexts) {
  CStringTable& t = CStringTable::Instance();
  CNameId first(Unique("first"));
  const std::string& ref = first.GetText();
  const std::string copy = ref;
  const std::string* address = &ref;
  int32_t room = t.Room();
  // Intern until the table has had to grow at least once.
  while (t.Count() <= room) CNameId(Unique("grow"));
  EXPECT_GT(t.Room(), room);
  EXPECT_EQ(t.Room() % CStringTable::kGrowStep, 0);
  EXPECT_EQ(&first.GetText(), address);
  EXPECT_EQ(ref, copy);
  // The id of the 10001st text is 10000 and keeps its text.
  EXPECT_FALSE(t.GetText(10000).empty());
  EXPECT_EQ(t.GetId(t.GetText(10000), false), 10000);
}

TEST(NameTable, NumberIds) {
  EXPECT_EQ(CNameId(7), CNameId("7"));
  EXPECT_EQ(GetNumberText(7), "7");
  EXPECT_EQ(CNameId(7), CNameId(7));  // second time from the cache
  EXPECT_EQ(CNameId(1000), CNameId("1000"));
  EXPECT_EQ(CNameId(-1), CNameId("-1"));
  EXPECT_FALSE(CNameId(-1).IsEmpty());
  EXPECT_EQ(GetNumberText(-1), "-1");
  EXPECT_EQ(GetNumberText(123456), "123456");
}

TEST(NameTable, OrderIsInterningOrder) {
  CNameId z(Unique("zzz"));
  CNameId a(Unique("aaa"));
  EXPECT_TRUE(z < a);
  EXPECT_FALSE(a < z);
  EXPECT_NE(z, a);
}

TEST(NameTable, WellKnownIds) {
  EXPECT_TRUE(GetEmptyNameId().IsEmpty());
  EXPECT_EQ(GetExtDefaultId().GetText(), "extdefault");
  EXPECT_EQ(GetXmlInfoId().GetText(), "xml_info");
  EXPECT_EQ(GetXmlTagNameId().GetText(), "xml_tag_name");
  EXPECT_EQ(GetXmlAttrNameId().GetText(), "xml_attr_name");
  EXPECT_EQ(&GetExtDefaultId(), &GetExtDefaultId());
}

TEST(NameTable, DumpListsEveryIdInOrder) {
  CNameId a(Unique("a")), b(Unique("b"));
  CStringTable& t = CStringTable::Instance();
  std::string text;
  t.Dump(text, "|", "-");
  std::string head = "(Number of entries in string table are " + std::to_string(t.Count()) + ")|";
  EXPECT_EQ(text.substr(0, head.size()), head);
  std::string tail = "-" + a.GetText() + "|-" + b.GetText() + "|";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  std::ostringstream out;
  t.Dump(out, "|", "-");
  EXPECT_EQ(out.str(), text);
}

// Several threads intern overlapping names, read texts back and take
// number ids at once: every name gets exactly one id and ids stay dense.
TEST(NameTable, InterningFromSeveralThreads) {
  constexpr int kThreads = 8;
  constexpr int kNames = 3000;
  std::string stem = Unique("mt");
  CStringTable& t = CStringTable::Instance();
  int32_t before = t.Count();
  std::vector<std::vector<int32_t>> seen(kThreads, std::vector<int32_t>(kNames));
  std::vector<std::thread> threads;
  for (int th = 0; th < kThreads; ++th) {
    threads.emplace_back([&, th] {
      for (int i = 0; i < kNames; ++i) {
        int k = (i * 7 + th * 131) % kNames;  // a different order per thread
        std::string name = stem + "." + std::to_string(k);
        if (th % 2) name = UpperCase(name);
        CNameId id(name);
        seen[th][k] = id.GetNumber();
        EXPECT_EQ(id.GetText(), LowerCase(name));
        EXPECT_EQ(CNameId(k % 1000), CNameId(std::to_string(k % 1000)));
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int k = 0; k < kNames; ++k) {
    for (int th = 1; th < kThreads; ++th) ASSERT_EQ(seen[th][k], seen[0][k]) << k;
    EXPECT_GE(seen[0][k], 0);
  }
  EXPECT_GE(t.Count(), before + kNames);
}

// Short texts a thread looked up lately are found again by their bytes:
// every length up to 16 and past it, case variants on the same id, texts
// that differ in one byte (or only in a final zero byte) on different ids,
// the same ids on a second round and on another thread.
TEST(NameTable, RecentNamesKeepTheirIds) {
  CStringTable& t = CStringTable::Instance();
  const std::string letters = "recentNAMEabcdefgh";
  std::vector<std::vector<int32_t>> first;
  auto round = [&] {
    std::vector<std::vector<int32_t>> ids;
    for (size_t length = 1; length <= letters.size(); ++length) {
      std::string text = letters.substr(0, length);
      std::string other = text;
      other.back() = other.back() == 'x' ? 'y' : 'x';
      std::string upper = UpperCase(text);
      std::string zero = text + std::string(1, '\0');
      ids.push_back({t.GetId(text, true), t.GetId(upper, true), t.GetId(other, true), t.GetId(zero, true),
                     t.GetId(text, false)});
    }
    return ids;
  };
  first = round();
  for (size_t i = 0; i < first.size(); ++i) {
    const std::vector<int32_t>& r = first[i];
    EXPECT_GE(r[0], 0) << i;
    EXPECT_EQ(r[1], r[0]) << i;
    EXPECT_NE(r[2], r[0]) << i;
    EXPECT_NE(r[3], r[0]) << i;
    EXPECT_EQ(r[4], r[0]) << i;
    EXPECT_EQ(t.GetText(r[0]), LowerCase(letters.substr(0, i + 1)));
  }
  EXPECT_EQ(round(), first);
  std::vector<std::vector<int32_t>> other_thread;
  std::thread([&] { other_thread = round(); }).join();
  EXPECT_EQ(other_thread, first);
}
