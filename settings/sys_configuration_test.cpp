/*
 * Walks the holder through a first fetch, an install with two registered steps, a refused nullptr,
 * a re-install of the current tree and a full clear, checking the retired count and the steps'
 * runs along the way.
 */
#include "settings/sys_configuration.h"

#include <gtest/gtest.h>

#include <vector>

TEST(SysConfiguration, HolderLifecycle) {
  CDirectory* first = GetSysConfiguration();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsEmpty());
  EXPECT_TRUE(first->GetNameId().IsEmpty());
  EXPECT_EQ(GetSysConfiguration(), first);

  std::vector<std::string> ran;
  AddSysConfigurationStep("extensions", [&] { ran.push_back("extensions"); });
  AddSysConfigurationStep("languages", [&] {
    ran.push_back("languages:" + std::to_string(GetSysConfiguration()->GetChildCount()));
  });

  auto before = GetSysConfigurationTime();
  size_t retired = RetiredConfigurationCount();
  auto* next = new CDirectory();
  next->AddLeaf("marker", 1.0);
  first->AddLeaf("old", 2.0);
  EXPECT_TRUE(SetSysConfiguration(next));
  EXPECT_EQ(GetSysConfiguration(), next);
  EXPECT_EQ(RetiredConfigurationCount(), retired + 1);
  // The retired tree is still intact for readers that fetched it.
  EXPECT_NE(first->FindChild("old"), nullptr);
  // Each step ran once, in the order it was registered.
  EXPECT_EQ(ran, (std::vector<std::string>{"extensions", "languages:1"}));
  EXPECT_GE(GetSysConfigurationTime(), before);
  EXPECT_FALSE(SetSysConfiguration(nullptr));
  EXPECT_EQ(GetSysConfiguration(), next);

  // Re-installing the current tree re-applies it without retiring it.
  EXPECT_TRUE(SetSysConfiguration(next));
  EXPECT_EQ(RetiredConfigurationCount(), retired + 1);
  // Two more entries: the re-install ran both steps again.
  EXPECT_EQ(ran.size(), 4u);

  RemoveSysConfigurationStep("extensions");
  RemoveSysConfigurationStep("languages");
  ClearSysConfiguration();
  // Clearing also emptied the retired list.
  EXPECT_EQ(RetiredConfigurationCount(), 0u);
  CDirectory* fresh = GetSysConfiguration();
  EXPECT_TRUE(fresh->IsEmpty());
}
