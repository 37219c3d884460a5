// What the settings tree allocates, counted by the program's own operator
// new (this test has a program of its own, so nothing else is counted).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "settings/attribute.h"

namespace {

std::atomic<size_t> g_bytes{0};

}  // namespace

// Every other form of new and delete (arrays, no-throw) comes down to
// these.
void* operator new(size_t size) {
  g_bytes.fetch_add(size, std::memory_order_relaxed);
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace {

// A leaf keeps every value it held until it goes (a reader may still hold
// one), so each change of kind keeps one more: the room for them must
// grow in steps, not by one place at every change, or the copies made on
// the way add up to the square of the number of changes (80,000 changes
// cost a minute).
TEST(LeafKindChanges, KeepEveryValueAtACostLinearInTheirNumber) {
  constexpr size_t kChanges = 20000;
  CDirectory root;
  CAttribute* leaf = root.AddLeaf(CNameId("flip"), 0.0);
  ASSERT_NE(leaf, nullptr);
  const CValueObj* first_text = nullptr;
  const size_t before = g_bytes.load();
  for (size_t i = 0; i < kChanges; ++i) {
    if (i % 2 == 0) {
      ASSERT_TRUE(leaf->SetMyValue("text"));
      if (!first_text) first_text = leaf->GetMyValue();
    } else {
      ASSERT_TRUE(leaf->SetMyValue(static_cast<double>(i)));
    }
  }
  const size_t bytes = g_bytes.load() - before;
  // A value and its place among the kept ones: some dozens of bytes a
  // change. Growing the room one place at a time takes 4 * kChanges^2
  // bytes here (1.6 GB).
  EXPECT_LT(bytes, 256 * kChanges) << bytes << " bytes for " << kChanges << " changes";
  // The values stay readable.
  EXPECT_EQ(static_cast<const CStringValue*>(first_text)->GetString(), "text");
  EXPECT_EQ(static_cast<const CNumberValue*>(leaf->GetMyValue())->GetNumber(), kChanges - 1.0);
}

}  // namespace
