/*
 * Tests the group loaders of CProcessConfiguration by writing process configuration text into a
 * store, loading it, running a loader against a directory tree, and then comparing the
 * process-wide maps, the tree and the count of captured log records. The fixture provides
 * process_, connection_, Fill, LoadSeed and Server. Every transformers or custom error load clears
 * its own map first, so each check here sees only that load's items. The time stamp test expects
 * an empty map and clears its own entry afterwards, because that map is shared across the whole
 * test binary.
 */
#include "config_sync/process_groups.h"

#include <gtest/gtest.h>

#include "config_sync/process_configuration.h"
#include "config_sync/process_test_fixture.h"
#include "platform/osl/log_capture.h"

namespace {

using List = std::vector<std::string>;

// A process configuration with the three groups, empty unless the test's
// text adds items ("[transformers/a]" stands for the item's section).
std::string GroupsText(const std::string& items) {
  // The header and the three empty group sections are always written, so every group exists even
  // when `items` is empty.
  std::string text =
      "[process-configurations/qx]\n"
      "component-id = /ZTL_Software/vrnkel/Config/configurations/qx/qxmain\n"
      "name = qx\n"
      "[process-configurations/qx/groups/customerror]\n"
      "[process-configurations/qx/groups/tagicon]\n"
      "[process-configurations/qx/groups/transformers]\n";
  // Each line that opens a section gets the group path in front of it, e.g. "[transformers/a]"
  // becomes "[process-configurations/qx/groups/transformers/a]"; other lines are copied unchanged,
  // and each gets a newline.
  std::string expanded;
  size_t start = 0;
  while (start < items.size()) {
    size_t end = items.find('\n', start);
    // A last line without a newline still counts: npos is turned into the text's end.
    if (end == std::string::npos) end = items.size();
    std::string line = items.substr(start, end - start);
    if (!line.empty() && line[0] == '[') line = "[process-configurations/qx/groups/" + line.substr(1);
    expanded += line + "\n";
    start = end + 1;
  }
  return text + expanded;
}

std::string Transformer(const std::string& name, const std::string& from, const std::string& mode,
                        const std::string& is_default, const std::string& display, const std::string& to) {
  // An empty `is_default` leaves the "default" attribute out entirely, so the loader reads "" and
  // treats the item as not native.
  std::string text = "[transformers/" + name + "]\nfrom-extension = " + from + "\nin-mode = " + mode + "\n";
  if (!is_default.empty()) text += "default = " + is_default + "\n";
  return text + "display-name = " + display + "\nto-extension = " + to + "\n";
}

class ProcessGroupsTest : public ProcessStoreTest {
 protected:
  void LoadGroups(const std::string& items) {
    Fill(GroupsText(items));
    // ASSERT_TRUE inside a void helper returns only from the helper, so a failed load here does
    // not stop the calling test.
    ASSERT_TRUE(process_.Load(VRNRB_ComponentID(kQuillexComponentId), connection_));
  }
  CDirectory tree_;
};

TEST_F(ProcessGroupsTest, SeededGroupsFillTheTreeAndTheMaps) {
  LoadSeed();
  ASSERT_TRUE(process_.LoadSettingsToAttribute(tree_));
  const CTextListMap& transformers = GetTransformersMap();
  EXPECT_EQ(transformers, (CTextListMap{
                              {"PDF_PAGE_MODE_DEFAULT_TRANSFORMER_NAME", {"HTML"}},
                              {"PDF_PAGE_MODE_IDS", {"pdf2html", "pdf2txt", "none"}},
                              {"PDF_PAGE_MODE_NAMES", {"HTML", "Text", "Native Format"}},
                              {"PDF_PAGE_MODE_TO_EXTENTION", {"html", "txt", "pdf"}},
                          }));
  EXPECT_EQ(GetCustomErrorTextsMap(), (CTextListMap{
                                          {"EN_CLOSE_AFTER_SECONDS", {"10"}},
                                          {"EN_NEW_ERROR_TEXT", {"The server is busy, please try again"}},
                                          {"EN_NEW_ERROR_TYPE", {"warning"}},
                                          {"EN_ORIGINAL_ERROR_TEXT", {"Request timed out"}},
                                      }));
  // Transformer items become directories with no leaves, because the loader only creates the item
  // directory and sends the texts to the map.
  const CAttribute* pdf2html = tree_.FindPath(CNamePath("user.transformers.pdf2html"));
  ASSERT_NE(pdf2html, nullptr);
  EXPECT_TRUE(pdf2html->IsDirectory());
  EXPECT_EQ(pdf2html->GetChildCount(), 0u);
}

struct TransformerCase {
  const char* name;
  std::string items;
  CTextListMap expected;
};

TEST_F(ProcessGroupsTest, TransformerListsPerExtensionAndMode) {
  // In "no default", "2" is not "1", so no native entry is added. In "two defaults", each default
  // adds "none" and "Native Format", but only the first of each is moved to the end, and only one
  // source extension is appended per names key. "Pdf" and "PDF" both become PDF, and "02" is not
  // "2", so B goes to document mode. For "tar_gz" the prefix "TAR_GZ_PAGE" is cut at its last
  // underscore, which gives "tar_gz".
  const TransformerCase cases[] = {
      {"page mode, first item default",
       Transformer("A", "pdf", "2", "1", "H", "html") + Transformer("B", "pdf", "2", "", "T", "txt"),
       {{"PDF_PAGE_MODE_DEFAULT_TRANSFORMER_NAME", {"H"}},
        {"PDF_PAGE_MODE_IDS", {"A", "B", "none"}},
        {"PDF_PAGE_MODE_NAMES", {"H", "T", "Native Format"}},
        {"PDF_PAGE_MODE_TO_EXTENTION", {"html", "txt", "pdf"}}}},
      {"document mode, second item default",
       Transformer("A", "pdf", "1", "0", "H", "html") + Transformer("B", "pdf", "1", "1", "T", "txt"),
       {{"PDF_DOCUMENT_MODE_DEFAULT_TRANSFORMER_NAME", {"T"}},
        {"PDF_DOCUMENT_MODE_IDS", {"A", "B", "none"}},
        {"PDF_DOCUMENT_MODE_NAMES", {"H", "T", "Native Format"}},
        {"PDF_DOCUMENT_MODE_TO_EXTENTION", {"html", "txt", "pdf"}}}},
      {"no default: only the group's items",
       Transformer("A", "pdf", "2", "", "H", "html") + Transformer("B", "pdf", "2", "2", "T", "txt"),
       {{"PDF_PAGE_MODE_DEFAULT_TRANSFORMER_NAME", {"none"}},
        {"PDF_PAGE_MODE_IDS", {"A", "B"}},
        {"PDF_PAGE_MODE_NAMES", {"H", "T"}},
        {"PDF_PAGE_MODE_TO_EXTENTION", {"html", "txt"}}}},
      {"two defaults: the last names the default",
       Transformer("A", "pdf", "2", "1", "H", "html") + Transformer("B", "pdf", "2", "1", "T", "txt"),
       {{"PDF_PAGE_MODE_DEFAULT_TRANSFORMER_NAME", {"T"}},
        {"PDF_PAGE_MODE_IDS", {"A", "B", "none", "none"}},
        {"PDF_PAGE_MODE_NAMES", {"H", "T", "Native Format", "Native Format"}},
        {"PDF_PAGE_MODE_TO_EXTENTION", {"html", "txt", "pdf"}}}},
      {"extension case and modes kept apart",
       Transformer("A", "Pdf", "2", "1", "H", "html") + Transformer("B", "pdf", "02", "1", "T", "txt") +
           Transformer("C", "PDF", "2", "", "X", "xml"),
       {{"PDF_PAGE_MODE_DEFAULT_TRANSFORMER_NAME", {"H"}},
        {"PDF_PAGE_MODE_IDS", {"A", "C", "none"}},
        {"PDF_PAGE_MODE_NAMES", {"H", "X", "Native Format"}},
        {"PDF_PAGE_MODE_TO_EXTENTION", {"html", "xml", "pdf"}},
        {"PDF_DOCUMENT_MODE_DEFAULT_TRANSFORMER_NAME", {"T"}},
        {"PDF_DOCUMENT_MODE_IDS", {"B", "none"}},
        {"PDF_DOCUMENT_MODE_NAMES", {"T", "Native Format"}},
        {"PDF_DOCUMENT_MODE_TO_EXTENTION", {"txt", "pdf"}}}},
      {"extension with an underscore",
       Transformer("A", "tar_gz", "2", "1", "List", "txt"),
       {{"TAR_GZ_PAGE_MODE_DEFAULT_TRANSFORMER_NAME", {"List"}},
        {"TAR_GZ_PAGE_MODE_IDS", {"A", "none"}},
        {"TAR_GZ_PAGE_MODE_NAMES", {"List", "Native Format"}},
        {"TAR_GZ_PAGE_MODE_TO_EXTENTION", {"txt", "tar_gz"}}}},
      {"no items", "", {}},
  };
  for (const TransformerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own store, so items from an earlier case cannot leak into a later one.
    VrnTempDir dir;
    connection_ = VrnMakeStore(dir.File("store.db"));
    LoadGroups(c.items);
    CDirectory tree;
    LogCapture log;
    EXPECT_TRUE(CProcessConfiguration::LoadTransformersSettingsToAttribute(Server(), tree));
    EXPECT_EQ(GetTransformersMap(), c.expected);
    // The group directory can be created and no item name is held by a leaf, so no record is
    // expected.
    EXPECT_EQ(log.Count(), 0u);
    const CAttribute* base = tree.FindPath(CNamePath("user.transformers"));
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->IsDirectory());
  }
}

// Languages are upper-cased, so "en" and "EN" share the EN keys in group order, while "De" gets
// its own keys.
TEST_F(ProcessGroupsTest, CustomErrorTextsPerLanguageInGroupOrder) {
  LoadGroups(
      "[customerror/e1]\nlanguage = en\noriginal-error-text = o1\nnew-error-text = n1\n"
      "new-error-type = warning\nclose-after-seconds = 10\n"
      "[customerror/e2]\nlanguage = De\noriginal-error-text = o2\nnew-error-text = n2\n"
      "new-error-type = error\nclose-after-seconds = 5\n"
      "[customerror/e3]\nlanguage = EN\noriginal-error-text = o3\nnew-error-text = n3\n"
      "new-error-type = info\n");
  EXPECT_TRUE(CProcessConfiguration::LoadCustomErrorSettingsToAttribute(Server(), tree_));
  // e3 has no close-after-seconds, so an empty text is pushed for it, which keeps the four EN
  // lists parallel.
  EXPECT_EQ(GetCustomErrorTextsMap(), (CTextListMap{
                                          {"DE_CLOSE_AFTER_SECONDS", {"5"}},
                                          {"DE_NEW_ERROR_TEXT", {"n2"}},
                                          {"DE_NEW_ERROR_TYPE", {"error"}},
                                          {"DE_ORIGINAL_ERROR_TEXT", {"o2"}},
                                          {"EN_CLOSE_AFTER_SECONDS", {"10", ""}},
                                          {"EN_NEW_ERROR_TEXT", {"n1", "n3"}},
                                          {"EN_NEW_ERROR_TYPE", {"warning", "info"}},
                                          {"EN_ORIGINAL_ERROR_TEXT", {"o1", "o3"}},
                                      }));
  // Only the item directories, no leaves: the texts go to the map.
  const CAttribute* e1 = tree_.FindPath(CNamePath("user.customerrors.e1"));
  ASSERT_NE(e1, nullptr);
  EXPECT_EQ(e1->GetChildCount(), 0u);
}

// The existing number leaf "icon" is overwritten with the server's text, and the leaf the server
// lacks stays. The attribute "Tag" appears as "tag". The directory at plain.icon rejects the value
// and stays as it is. None of these cases writes a record.
TEST_F(ProcessGroupsTest, ItemsBecomeDirectoriesWhoseLeavesAreAddedOrOverwritten) {
  LoadGroups("[tagicon/Urgent]\nicon = gif/urgent.gif\nTag = urgent\n[tagicon/plain]\nicon = gif/plain.gif\n");
  tree_.SetValue(CNamePath("User.TagIcons.urgent.icon"), CNumberValue(5), true);
  tree_.SetValue(CNamePath("User.TagIcons.urgent.removed-on-server"), CStringValue("kept"), true);
  tree_.GetOrCreateDirectoryPath(CNamePath("User.TagIcons.plain.icon"));  // a directory refuses
  LogCapture log;
  EXPECT_TRUE(CProcessConfiguration::LoadTagIconsSettingsToAttribute(Server(), tree_));
  EXPECT_EQ(log.Count(), 0u);
  std::string dump;
  tree_.Dump(dump, 0);
  EXPECT_EQ(dump,
            "\r\n"
            "\tuser\r\n"
            "\t\ttagicons\r\n"
            "\t\t\turgent\r\n"
            "\t\t\t\ticon - \"gif/urgent.gif\"\r\n"
            "\t\t\t\tremoved-on-server - \"kept\"\r\n"
            "\t\t\t\ttag - \"urgent\"\r\n"
            "\t\t\tplain\r\n"
            "\t\t\t\ticon - Error(0)\r\n");  // the directory, unchanged
}

// The maps follow the server's current items, but the tree keeps directories and leaves whose
// items were deleted on the server.
TEST_F(ProcessGroupsTest, ASecondLoadClearsTheMapsButNotTheTree) {
  LoadGroups(Transformer("A", "pdf", "2", "1", "H", "html") + Transformer("B", "doc", "1", "", "T", "txt") +
             "[customerror/e1]\nlanguage = en\noriginal-error-text = o1\nnew-error-text = n1\n"
             "new-error-type = warning\nclose-after-seconds = 10\n");
  ASSERT_TRUE(CProcessConfiguration::LoadTransformersSettingsToAttribute(Server(), tree_));
  // This is the directory loader. It writes e1's attributes as leaves, which the later e1.language
  // lookup relies on.
  ASSERT_TRUE(CProcessConfiguration::LoadCustomErrorsSettingsToAttribute(Server(), tree_));
  ASSERT_TRUE(CProcessConfiguration::LoadCustomErrorSettingsToAttribute(Server(), tree_));
  EXPECT_EQ(GetTransformersMap().count("DOC_DOCUMENT_MODE_IDS"), 1u);
  EXPECT_EQ(GetCustomErrorTextsMap().size(), 4u);

  VRNRBKey groups = Server().GetKey().GetSubkey("groups");
  groups.GetSubkey("transformers").DeleteSubkey("B");
  groups.GetSubkey("customerror").DeleteSubkey("e1");
  ASSERT_TRUE(CProcessConfiguration::LoadTransformersSettingsToAttribute(Server(), tree_));
  ASSERT_TRUE(CProcessConfiguration::LoadCustomErrorsSettingsToAttribute(Server(), tree_));
  ASSERT_TRUE(CProcessConfiguration::LoadCustomErrorSettingsToAttribute(Server(), tree_));
  EXPECT_EQ(GetTransformersMap().count("DOC_DOCUMENT_MODE_IDS"), 0u);
  // Only A's four PDF_PAGE_MODE keys remain once B is gone.
  EXPECT_EQ(GetTransformersMap().size(), 4u);
  EXPECT_TRUE(GetCustomErrorTextsMap().empty());
  EXPECT_NE(tree_.FindPath(CNamePath("user.transformers.b")), nullptr);
  EXPECT_NE(tree_.FindPath(CNamePath("user.customerrors.e1.language")), nullptr);
}

// LoadSettingsToAttribute throws on the missing tagicon group. Custom errors were loaded before
// that point, so they stay in the tree. The transformers loader would have come after it, so its
// directory is absent and the stale map entry is never cleared.
TEST_F(ProcessGroupsTest, AMissingGroupEndsTheLoadChain) {
  LoadSeed();
  Server().GetKey().GetSubkey("groups").DeleteSubkey("tagicon");
  GetTransformersMap()["STALE"] = {"x"};
  EXPECT_THROW(process_.LoadSettingsToAttribute(tree_), VRNRBexception);
  EXPECT_NE(tree_.FindPath(CNamePath("user.customerrors.err-timeout")), nullptr) << "rows before stay";
  EXPECT_EQ(tree_.FindPath(CNamePath("user.transformers")), nullptr);
  EXPECT_EQ(GetTransformersMap().count("STALE"), 1u) << "the transformers loader never ran";
}

// A leaf stands where a directory belongs at three places: the tag icon group, transformer item A,
// and custom error item e1.
TEST_F(ProcessGroupsTest, ALeafWhereADirectoryBelongsSkipsWithARecord) {
  LoadGroups(Transformer("A", "pdf", "2", "1", "H", "html") + "[tagicon/urgent]\nicon = u.gif\n" +
             "[customerror/e1]\nlanguage = en\n");
  tree_.SetValue(CNamePath("User.TagIcons"), CStringValue("a leaf"), true);
  tree_.SetValue(CNamePath("User.transformers.A"), CNumberValue(1), true);
  tree_.SetValue(CNamePath("User.CustomErrors.e1"), CNumberValue(1), true);
  LogCapture log;
  EXPECT_TRUE(CProcessConfiguration::LoadTagIconsSettingsToAttribute(Server(), tree_));
  EXPECT_TRUE(CProcessConfiguration::LoadTransformersSettingsToAttribute(Server(), tree_));
  EXPECT_TRUE(CProcessConfiguration::LoadCustomErrorsSettingsToAttribute(Server(), tree_));
  EXPECT_TRUE(CProcessConfiguration::LoadCustomErrorSettingsToAttribute(Server(), tree_));
  // Four records are expected: one for the tag icon group, one for item A, and one for e1 from
  // each of the two custom error loaders.
  EXPECT_EQ(log.Count(), 4u);
  for (const LogRecord& r : log.Records()) EXPECT_EQ(r.severity, 1);
  // A blocked item directory does not stop the map from being filled, because the map is built
  // from the server's attributes alone.
  EXPECT_EQ(GetTransformersMap().at("PDF_PAGE_MODE_IDS"), (List{"A", "none"})) << "the maps still fill";
  // e1 has no new-error-text attribute, so an empty text is pushed for it.
  EXPECT_EQ(GetCustomErrorTextsMap().at("EN_NEW_ERROR_TEXT"), (List{""}));
  // The blocking leaf keeps its string value, because a group that is skipped is never turned into
  // a directory.
  EXPECT_EQ(tree_.FindPath(CNamePath("user.tagicons"))->GetMyValue()->GetType(), kStringValue);
}

// This assumes nothing earlier in the test binary added a time stamp. The entry is cleared at the
// end so the process-wide map is left empty.
TEST(TimeStampMapTest, StartsEmptyAndKeepsEntries) {
  CTimeStampMap& map = GetTimeStampMap();
  EXPECT_TRUE(map.empty());
  map["x"].time = os_time_and_date::now();
  // The same static map is returned on every call.
  EXPECT_EQ(&GetTimeStampMap(), &map);
  EXPECT_EQ(GetTimeStampMap().size(), 1u);
  map.clear();
}

}  // namespace
