/*
 * Tests the configuration layer over a real store file. The fixture builds a schema tree for type
 * "qx" in a fresh temporary store. Each test then creates a configuration through
 * VRNRB_Configurations and checks its folders, items, properties, attributes and schema lookup
 * against that tree. The tests pin down case-insensitive names that keep their first spelling, and
 * the split between an item's properties and its attributes. The last two tests depend on the
 * order of transaction scopes: what a walk has read, what another session writes, and what a
 * rollback undoes.
 */
#include "platform/rb/configuration.h"

#include <gtest/gtest.h>

#include "platform/rb/rb_error.h"
#include "platform/rb/test_support.h"

namespace {

class ConfigurationTest : public ::testing::Test {
 protected:
  // Runs before each test, so every configuration a test creates finds this schema tree. The
  // holder key "qx" and a root schema also named "qx" sit one inside the other. That nesting is
  // why the schema path checked later reads configuration-schemas/qx/qx/general.
  void SetUp() override {
    // A schema for type "qx": root directory schema with a folder "general"
    // (directory), a class "printers" and an item schema "server".
    VRNRBKey types = VRNRBRootKey("configuration-schemas", connection_);
    VRNRB_Schema holder(types.CreateSubkey("qx"));
    VRNRB_Schema root = holder.CreateSubSchema(VRNRB_SchemaType::DirectorySchema, "qx");
    VRNRB_Schema general = root.CreateSubSchema(VRNRB_SchemaType::DirectorySchema, "general");
    // The attribute schema "host" is created as a FreeAttribute, and the schema test later finds
    // it as an AttributeSchema sub-schema of "server".
    general.CreateSubSchema(VRNRB_SchemaType::ItemSchema, "server")
        .CreateSubSchema(VRNRB_AttributeType::FreeAttribute, "host");
    // The class "printers" allows only the item schema "printer", so an item of another name under
    // it has no schema.
    root.CreateSubSchema(VRNRB_SchemaType::ClassSchema, "printers")
        .CreateSubSchema(VRNRB_SchemaType::ItemSchema, "printer");
  }
  // dir_ is declared before connection_, so the directory exists when the store is made and is
  // removed only after the connection is destroyed.
  VrnTempDir dir_;
  VRNConnection connection_ = VrnMakeStore(dir_.File("store.db"));
};

// Collects names in the folder's own walk order; the tests expect creation order ("server" before
// "alpha"), not alphabetical order.
std::vector<std::string> ItemNames(const VRNRB_ConfigurationFolder& folder) {
  std::vector<std::string> names;
  for (auto it = folder.ItemBegin(); it != folder.ItemEnd(); ++it) names.push_back(it->GetName());
  return names;
}

}  // namespace

TEST_F(ConfigurationTest, CreateOpenAndWalkAConfiguration) {
  VRNRB_Configurations configurations(connection_);
  VRNRB_ConfigurationData data("qx", "QxMain");
  EXPECT_FALSE(configurations.HasConfiguration(data));
  VRNRB_Configuration created = configurations.CreateConfiguration(data);
  // Lookup ignores case in both the type and the name.
  EXPECT_TRUE(configurations.HasConfiguration(VRNRB_ConfigurationData("QX", "qxmain")));
  // Creating a configuration that already exists throws rather than returning the existing one.
  EXPECT_THROW(configurations.CreateConfiguration(data), VRNRBexception);

  VRNRB_ComponentID id = created.GetComponentID();
  // The component id is a fixed root path followed by the type and the name as first spelled.
  EXPECT_EQ(id.GetText(), "/ZTL_Software/vrnkel/Config/configurations/qx/QxMain");
  EXPECT_EQ(id.GetName(), "QxMain");

  VRNRB_Configuration configuration(id, connection_);
  EXPECT_EQ(configuration.GetName(), "QxMain");
  EXPECT_EQ(configuration.GetType(), VRNRB_ConfigurationFolderType::Folder);
  // SetProperties below writes "Zq-Host", which replaces this "zq-host" instead of adding a second
  // entry, so the map ends with 2 entries.
  configuration.SetProperty("zq-host", VRNRBValue("host1"));
  VRNRBValueMap properties;
  properties["class-id"] = VRNRBValue("qx");
  properties["Zq-Host"] = VRNRBValue("host2");
  configuration.SetProperties(properties);
  VRNRBValueMap read = configuration.GetProperties();
  ASSERT_EQ(read.size(), 2u);
  // The map orders names without regard to case, so "class-id" comes before "zq-host".
  EXPECT_EQ(read.begin()->first, "class-id") << "case-insensitive name order";
  EXPECT_EQ(configuration.GetProperty("ZQ-HOST").ToString(), "host2");
  // GetProperty throws on a missing name; FindProperty, tested later, is the form that does not
  // throw.
  EXPECT_THROW(configuration.GetProperty("none"), VRNRBexception);

  VRNRB_ConfigurationFolder general =
      configuration.CreateConfigurationFolder(VRNRB_ConfigurationFolderType::Folder, "general");
  // The type can be given as a string: "__class__" yields a Class folder. The plain word "Folder"
  // is rejected (below), while "__dir__" makes a directory folder.
  VRNRB_ConfigurationFolder printers =
      configuration.CreateConfigurationFolder("__class__", "printers");
  EXPECT_EQ(printers.GetType(), VRNRB_ConfigurationFolderType::Class);
  EXPECT_THROW(configuration.CreateConfigurationFolder("Folder", "x"), VRNRBexception);
  // A name already used ignores case, so asking for a class named "GENERAL" clashes with the
  // existing directory "general" and throws.
  EXPECT_THROW(configuration.CreateConfigurationFolder("__class__", "GENERAL"), VRNRBexception);
  // Asking again for the same kind returns the existing folder under its first spelling instead of
  // throwing.
  EXPECT_EQ(configuration.CreateConfigurationFolder("__dir__", "GENERAL").GetName(), "general");

  general.CreateConfigurationItem("server");
  general.CreateConfigurationItem("alpha");
  configuration.CreateConfigurationItem("top");
  // Items and folders share one name space, so an item cannot take a folder's name.
  EXPECT_THROW(configuration.CreateConfigurationItem("general"), VRNRBexception);
  EXPECT_EQ(ItemNames(general), (std::vector<std::string>{"server", "alpha"}));
  EXPECT_EQ(ItemNames(configuration), std::vector<std::string>{"top"});

  VRNRB_ConfigurationFolderList folders;
  configuration.GetConfigurationFolders(folders);
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders.front().GetName(), "general");
  // A folder type compares equal both to the enum value and to its string form "__class__".
  EXPECT_EQ(folders.back().GetType(), "__class__");
  EXPECT_TRUE(configuration.HasConfigurationFolder("Printers"));
  EXPECT_FALSE(configuration.HasConfigurationFolder("top")) << "an item is not a folder";
  EXPECT_FALSE(configuration.HasConfigurationItem("general"));
  // A folder's component id is that of its configuration, not a path of its own.
  EXPECT_EQ(folders.front().GetComponentID(), id);

  configuration.DeleteConfigurationFolder("general");
  // Deleting a folder by an item's name neither throws nor removes the item.
  configuration.DeleteConfigurationFolder("top");  // an item: not a folder, left alone
  EXPECT_FALSE(configuration.HasConfigurationFolder("general"));
  EXPECT_TRUE(configuration.HasConfigurationItem("top"));
  configuration.DeleteConfigurationItem("top");
  EXPECT_FALSE(configuration.HasConfigurationItem("top"));

  EXPECT_THROW(VRNRB_Configuration(VRNRB_ComponentID("/ZTL_Software/vrnkel/Config/configurations/qx/none"),
                                   connection_),
               VRNRBexception);
  // An id that is not a full component path throws, just as an unknown name does.
  EXPECT_THROW(VRNRB_Configuration(VRNRB_ComponentID("qx1"), connection_), VRNRBexception);
  // Names are returned in their stored spelling "QxMain", although the lookup ignored case.
  EXPECT_EQ(configurations.GetConfigurationNames("qx"), std::list<std::string>{"QxMain"});
}

TEST_F(ConfigurationTest, ItemAttributesArePartFromProperties) {
  VRNRB_Configuration configuration =
      VRNRB_Configurations(connection_).CreateConfiguration(VRNRB_ConfigurationData("qx", "m"));
  VRNRB_ConfigurationItem item =
      configuration.CreateConfigurationFolder("__dir__", "general").CreateConfigurationItem("server");
  item.SetProperty("display-name", VRNRBValue("Server"));
  item.SetAttribute("port", VRNRBValue("7001"));
  item.SetAttribute("host", VRNRBValue("alpha"));
  // "PORT" updates the existing "port", which keeps its first spelling and its place in the walk;
  // that is why the list below starts with port=7002.
  item.SetAttribute("PORT", VRNRBValue("7002"));
  item.SetAttribute("secure", VRNRBValue(true));

  // Properties and attributes are kept apart: a name set as one is not found as the other.
  EXPECT_FALSE(item.HasAttribute("display-name"));
  EXPECT_FALSE(item.HasProperty("port"));
  std::vector<std::string> attributes;
  for (auto it = item.AttributeBegin(); it != item.AttributeEnd(); ++it) {
    attributes.push_back(it->GetName() + "=" + it->GetValue().ToString());
  }
  // A boolean value reads back as "true".
  EXPECT_EQ(attributes, (std::vector<std::string>{"port=7002", "host=alpha", "secure=true"}));
  EXPECT_EQ(item.GetAttribute("Host").GetValue(), VRNRBValue("alpha"));
  EXPECT_THROW(item.GetAttribute("none"), VRNRBexception);
  item.DeleteAttribute("port");
  // Deleting a missing attribute is silent, unlike GetAttribute, which throws.
  item.DeleteAttribute("none");
  EXPECT_FALSE(item.HasAttribute("port"));
  // "__display_name__" answers the item's name "server", not the "display-name" property "Server"
  // set above.
  EXPECT_EQ(item.GetProperty("__display_name__").ToString(), "server");
}

TEST_F(ConfigurationTest, SchemasFollowTheFolderPath) {
  VRNRB_Configuration configuration =
      VRNRB_Configurations(connection_).CreateConfiguration(VRNRB_ConfigurationData("qx", "m"));
  EXPECT_EQ(configuration.GetSchema().GetName(), "qx");
  EXPECT_EQ(configuration.GetSchema().GetType(), VRNRB_SchemaType::DirectorySchema);
  VRNRB_ConfigurationFolder general = configuration.CreateConfigurationFolder("__dir__", "general");
  VRNRB_ConfigurationItem server = general.CreateConfigurationItem("server");
  // The folder's schema path follows the configuration's type: holder key, root schema, then the
  // folder's name.
  EXPECT_EQ(general.GetSchema().GetComponentID().GetText(),
            "/ZTL_Software/vrnkel/Config/configuration-schemas/qx/qx/general");
  VRNRB_Schema item_schema = server.GetSchema();
  EXPECT_EQ(item_schema.GetType(), VRNRB_SchemaType::ItemSchema);
  EXPECT_TRUE(item_schema.HasSubSchema(VRNRB_SchemaType::AttributeSchema, "host"));

  VRNRB_ConfigurationFolder printers = configuration.CreateConfigurationFolder("__class__", "printers");
  EXPECT_EQ(printers.GetSchema().GetType(), VRNRB_SchemaType::ClassSchema);
  EXPECT_EQ(printers.CreateConfigurationItem("printer").GetSchema().GetName(), "printer");
  // Creating an item or folder that has no schema succeeds; only GetSchema throws afterwards.
  EXPECT_THROW(printers.CreateConfigurationItem("other").GetSchema(), VRNRBexception);
  EXPECT_THROW(configuration.CreateConfigurationFolder("__dir__", "unknown").GetSchema(),
               VRNRBexception);
}

TEST_F(ConfigurationTest, FindsGiveTheChildOrPropertyOfThatKindOrNone) {
  VRNRB_Configuration configuration =
      VRNRB_Configurations(connection_).CreateConfiguration(VRNRB_ConfigurationData("qx", "m"));
  configuration.CreateConfigurationFolder("__class__", "printers").SetProperty("k", VRNRBValue("v"));
  configuration.CreateConfigurationItem("server").SetProperty("Display-Name", VRNRBValue("S"));

  std::optional<VRNRB_ConfigurationFolder> folder = configuration.FindConfigurationFolder("PRINTERS");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->GetName(), "printers");
  EXPECT_EQ(folder->GetType(), VRNRB_ConfigurationFolderType::Class);
  EXPECT_EQ(folder->GetSchema().GetType(), VRNRB_SchemaType::ClassSchema) << "its place is a step down";
  std::optional<VRNRB_ConfigurationItem> item = configuration.FindConfigurationItem("Server");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetName(), "server");
  // A child of the other kind, or none at all, is not found.
  EXPECT_FALSE(configuration.FindConfigurationFolder("server"));
  EXPECT_FALSE(configuration.FindConfigurationItem("printers"));
  EXPECT_FALSE(configuration.FindConfigurationItem("none"));

  VRNRBValue value("default");
  // A failed find leaves the output value as it was, so a caller can preset a default.
  EXPECT_FALSE(item->FindProperty("none", &value));
  EXPECT_EQ(value.ToString(), "default") << "left as it was";
  EXPECT_TRUE(item->FindProperty("display-name", &value));
  EXPECT_EQ(value.ToString(), "S");
  // A null output pointer is allowed and only tests for presence.
  EXPECT_TRUE(folder->FindProperty("K", nullptr));
  // A default-constructed schema is an empty view, and even a find on it throws.
  EXPECT_THROW(VRNRB_Schema().FindProperty("k", &value), VRNRBexception) << "an empty view";
}

// Inside a read transaction a folder's walks read the children's values
// at once; what the items and sub-folders then answer is what the store
// holds for that transaction, and once it ends, what the store holds now.
TEST_F(ConfigurationTest, AWalkInsideAReadAnswersAsTheStoreDoesAndNoLonger) {
  VRNRB_Configuration configuration =
      VRNRB_Configurations(connection_).CreateConfiguration(VRNRB_ConfigurationData("qx", "m"));
  for (const char* name : {"one", "two"}) {
    VRNRB_ConfigurationItem item = configuration.CreateConfigurationItem(name);
    item.SetProperty("Display-Name", VRNRBValue(std::string("D ") + name));
    item.SetAttribute("Host", VRNRBValue(std::string("h-") + name));
    item.SetAttribute("port", VRNRBValue("1"));
  }
  configuration.CreateConfigurationItem("bare");
  configuration.CreateConfigurationFolder("__dir__", "general").SetProperty("k", VRNRBValue("v"));
  // A second session on the same file, whose writes are independent of connection_'s.
  VRNConnection other = VRNConnection::OpenStore(connection_.GetStorePath());
  // The same configuration, reached through the other session.
  VRNRB_Configuration elsewhere(configuration.GetComponentID(), other);

  std::vector<VRNRB_ConfigurationItem> items;
  VRNRB_ConfigurationFolderList folders;
  {
    // Every read through connection_ inside this scope sees one committed state, however many
    // statements the walk takes.
    VRNRBTransaction read(connection_, VRNRBTransaction::Kind::kRead);
    for (auto it = configuration.ItemBegin(); it != configuration.ItemEnd(); ++it) items.push_back(*it);
    configuration.GetConfigurationFolders(folders);
    // Another session's write after the walk is not part of this read.
    elsewhere.GetConfigurationItem("one").SetAttribute("host", VRNRBValue("changed"));
    ASSERT_EQ(items.size(), 3u);
    const VRNRB_ConfigurationItem& one = items[0];
    // Attribute lookup ignores case but reports the first spelling "Host".
    EXPECT_EQ(one.GetAttribute("HOST").GetName(), "Host") << "its first spelling";
    EXPECT_EQ(one.GetAttribute("host").GetValue().ToString(), "h-one");
    EXPECT_TRUE(one.HasAttribute("PORT"));
    EXPECT_FALSE(one.HasAttribute("display-name")) << "a property is not an attribute";
    EXPECT_FALSE(one.HasProperty("host"));
    EXPECT_EQ(one.GetProperty("display-name").ToString(), "D one");
    VRNRBValueMap properties = one.GetProperties();
    ASSERT_EQ(properties.size(), 1u);
    // Property names come back in their stored spelling "Display-Name".
    EXPECT_EQ(properties.begin()->first, "Display-Name");
    std::vector<std::string> attributes;
    for (auto it = items[1].AttributeBegin(); it != items[1].AttributeEnd(); ++it) {
      attributes.push_back(it->GetName() + "=" + it->GetValue().ToString());
    }
    EXPECT_EQ(attributes, (std::vector<std::string>{"Host=h-two", "port=1"}));
    EXPECT_TRUE(items[2].GetProperties().empty());
    EXPECT_EQ(items[2].GetProperty("__display_name__").ToString(), "bare");
    // An item with no attributes at all throws on GetAttribute.
    EXPECT_THROW(items[2].GetAttribute("host"), VRNRBexception);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders.front().GetProperty("K").ToString(), "v");
  }
  // The read is over: the views read the store again.
  EXPECT_EQ(items[0].GetAttribute("host").GetValue().ToString(), "changed");
  items[1].SetAttribute("port", VRNRBValue("2"));
  EXPECT_EQ(items[1].GetAttribute("port").GetValue().ToString(), "2");
  folders.front().SetProperty("k", VRNRBValue("w"));
  EXPECT_EQ(folders.front().GetProperty("k").ToString(), "w");
  // Inside the session's write transaction a walk's views see each write.
  VRNRBTransaction write(connection_, VRNRBTransaction::Kind::kWrite);
  // The walk starts inside the write, so its view sees the writes made through it.
  VRNRB_ConfigurationItem first = *configuration.ItemBegin();
  first.SetAttribute("port", VRNRBValue("3"));
  EXPECT_EQ(first.GetAttribute("port").GetValue().ToString(), "3");
  first.DeleteProperty("display-name");
  EXPECT_FALSE(first.HasProperty("display-name"));
}

// Inside the session's transaction a folder's items read at once stand for
// the store until what they hold is written: an item's values until they
// are, the list of items until one is added, everything at a deletion or
// a rollback. Another view of the folder finds the same read.
TEST_F(ConfigurationTest, ItemsReadInsideTheTransactionStandUntilTheyAreWritten) {
  VRNRB_Configuration configuration =
      VRNRB_Configurations(connection_).CreateConfiguration(VRNRB_ConfigurationData("qx", "w"));
  for (const char* name : {"one", "two"}) {
    configuration.CreateConfigurationItem(name).SetAttribute("host", VRNRBValue(std::string("h-") + name));
  }
  configuration.CreateConfigurationFolder("__dir__", "general");
  auto host = [](const VRNRB_ConfigurationItem& item) {
    return item.HasAttribute("host") ? item.GetAttribute("host").GetValue().ToString() : "-";
  };
  std::vector<VRNRB_ConfigurationItem> items;
  {
    VRNRBTransaction write(connection_, VRNRBTransaction::Kind::kWrite);
    // Loads the folder's items once inside the session's transaction; the iterators below walk
    // that loaded list.
    configuration.ReadItems();
    items.assign(configuration.ItemBegin(), configuration.ItemEnd());
    ASSERT_EQ(items.size(), 2u);
    // Writing through an item updates the loaded values, so the next read sees "x" and not
    // "h-one".
    items[0].SetAttribute("HOST", VRNRBValue("x"));
    EXPECT_EQ(host(items[0]), "x") << "its own write";
    EXPECT_EQ(host(items[1]), "h-two");
    VRNRB_Configuration again(configuration.GetComponentID(), connection_);
    // A second view of the same folder loads after the write and sees it.
    again.ReadItems();
    EXPECT_EQ(host(*again.FindConfigurationItem("ONE")), "x") << "written after the first read";
    EXPECT_FALSE(again.FindConfigurationItem("general")) << "a folder is no item";
    EXPECT_FALSE(again.HasConfigurationItem("three"));
    EXPECT_THROW(again.GetConfigurationItem("three"), VRNRBexception);
    // Adding an item through one view reaches the other view's loaded list as well, so the walk
    // count rises from 2 to 3.
    again.CreateConfigurationItem("three").SetAttribute("host", VRNRBValue("h-three"));
    EXPECT_TRUE(configuration.HasConfigurationItem("THREE")) << "added after the read";
    EXPECT_EQ(host(configuration.GetConfigurationItem("three")), "h-three");
    EXPECT_EQ(std::distance(configuration.ItemBegin(), configuration.ItemEnd()), 3);
    again.ReadItems();
    // After the deletion no loaded list keeps "two": the other view no longer finds it, and the
    // copy held in items reports no host.
    configuration.DeleteConfigurationItem("two");
    EXPECT_FALSE(again.FindConfigurationItem("two")) << "deleted after the read";
    EXPECT_EQ(host(items[1]), "-");
    again.ReadItems();
    ASSERT_TRUE(again.FindConfigurationItem("one"));
    EXPECT_EQ(host(*again.FindConfigurationItem("one")), "x");
  }  // rolled back
  VRNRBTransaction write(connection_, VRNRBTransaction::Kind::kWrite);
  // The views read the store again and find the values from before the rolled-back transaction.
  EXPECT_EQ(host(items[0]), "h-one") << "the rollback undid the write";
  EXPECT_EQ(host(items[1]), "h-two");
  configuration.ReadItems();
  EXPECT_FALSE(configuration.HasConfigurationItem("three"));
}
