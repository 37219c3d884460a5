/*
 * Tests VRNComponentInfoList against a store in a temporary folder that the fixture fills with
 * three components. They are a Quillex configuration keyed by its full id, a Report Manager
 * configuration whose product holds literal asterisks, and an agent with no installation-name or
 * computer-name. Names runs either Get overload and reduces the result to installation names,
 * where the agent shows up as an empty string.
 */
#include "platform/component_info/component_info.h"

#include <gtest/gtest.h>

#include "platform/rb/rb_error.h"
#include "platform/rb/test_support.h"

namespace {

class ComponentInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order of the Add calls is the store order that the first test expects.
    VRNRBRootKey root("component-info", connection_);
    Add(root, "/ZTL_Software/vrnkel/Config/configurations/qx/qxmain",
        {{"component-id", "/ZTL_Software/vrnkel/Config/configurations/qx/qxmain"},
         {"installation-name", "qxmain"},
         {"management-type", "Configurations"},
         {"product", "Quillex Server"},
         {"computer-name", "host1"}});
    Add(root, "rm1", {{"component-id", "/ZTL_Software/vrnkel/Config/configurations/rm/rm1"},
                      {"installation-name", "rm1"},
                      {"management-type", "Configurations"},
                      {"product", "Report *Manager*"}});
    Add(root, "agent", {{"component-id", "agent"}, {"management-type", "Agent"}, {"product", "Common"}});
  }
  // Creates one subkey under root and sets every name/text pair as a value of it.
  static void Add(VRNRBRootKey& root, const std::string& key,
                  std::vector<std::pair<std::string, std::string>> values) {
    VRNRBKey component = root.CreateSubkey(key);
    for (auto& [name, text] : values) component.SetValue(name, VRNRBValue(text));
  }
  std::vector<std::string> Names(const std::string& filter) {
    std::list<VRNComponentInfo> list;
    VRNComponentInfoList components(connection_);
    // An empty filter selects the unfiltered Get, so the filtered overload is never given "".
    if (filter.empty()) components.Get(list);
    else components.Get(filter, list);
    std::vector<std::string> names;
    for (const VRNComponentInfo& info : list) {
      names.push_back(info.GetProperty(VRNComponentInfoProperty::GetInstallationName()));
    }
    return names;
  }
  VrnTempDir dir_;
  // dir_ is declared first and so is constructed first; its folder exists before the store file is
  // made in it.
  VRNConnection connection_ = VrnMakeStore(dir_.File("store.db"));
};

}  // namespace

TEST_F(ComponentInfoTest, AllComponentsInStoreOrderWithTheirProperties) {
  // The agent has no installation-name, so it is listed as "".
  EXPECT_EQ(Names(""), (std::vector<std::string>{"qxmain", "rm1", ""}));
  std::list<VRNComponentInfo> list;
  VRNComponentInfoList(connection_).Get(list);
  const VRNComponentInfo& quillex = list.front();
  EXPECT_EQ(quillex.GetProperty(VRNComponentInfoProperty::GetProduct()), "Quillex Server");
  EXPECT_EQ(quillex.GetProperty(VRNComponentInfoProperty::GetManagementType()), "Configurations");
  EXPECT_EQ(quillex.GetProperty(VRNComponentInfoProperty::GetComputerNameA()), "host1");
  EXPECT_EQ(quillex.GetProperty(VRNComponentInfoProperty::GetComponentID()),
            "/ZTL_Software/vrnkel/Config/configurations/qx/qxmain");
  EXPECT_EQ(list.back().GetProperty(VRNComponentInfoProperty::GetComputerNameA()), "")
      << "a missing property reads as empty";
}

TEST_F(ComponentInfoTest, FilterTable) {
  struct Case {
    const char* filter;
    std::vector<std::string> names;
  } cases[] = {
      {"(&(management-type=Configurations)(installation-name=qxmain))", {"qxmain"}},
      {"(!(product=*Quillex*))", {"rm1", ""}},
      {"(computer-name=*)", {"qxmain"}},
      {"(product=Report \\2aManager\\2a)", {"rm1"}},
      {"(management-type=Configurations)", {"qxmain", "rm1"}},
      {"(&(management-type=Configurations)(component-id=*/rm/*)(installation-name=rm1))", {"rm1"}},
      {"(product=nothing)", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(c.filter), c.names) << c.filter;
}

TEST_F(ComponentInfoTest, AMalformedFilterThrowsAndLeavesTheListAlone) {
  std::list<VRNComponentInfo> list;
  VRNComponentInfoList components(connection_);
  components.Get(list);
  // The filter lacks its closing parenthesis. The list from the first Get must still hold all
  // three components, because parsing happens before the list is cleared.
  EXPECT_THROW(components.Get("(a=b", list), VRNRBexception);
  EXPECT_EQ(list.size(), 3u);
}
