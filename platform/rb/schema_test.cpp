/*
 * Tests VRNRB_Schema against a new store in a temporary folder: finding sub-schemas by type and
 * case-insensitive name, attribute schemas, optional values, validators, and the two-level
 * ReadSubSchemas. Each test builds its own schema tree under the "configuration-schemas" root key,
 * then checks what the store gives back, including its order and its spellings.
 */
#include "platform/rb/schema.h"

#include <gtest/gtest.h>

#include "platform/rb/rb_error.h"
#include "platform/rb/test_support.h"

namespace {

// Members are initialised in declaration order, so dir_ must stay above connection_, whose store
// file lies in it.
class SchemaTest : public ::testing::Test {
 protected:
  VrnTempDir dir_;
  VRNConnection connection_ = VrnMakeStore(dir_.File("store.db"));
};

// Keeps the list's order, so comparing the result checks store order as well as membership.
std::vector<std::string> Names(const VRNRB_SchemaList& list) {
  std::vector<std::string> names;
  for (const VRNRB_Schema& schema : list) names.push_back(schema.GetName());
  return names;
}

}  // namespace

TEST_F(SchemaTest, SubSchemasByTypeAndName) {
  // The type key is a plain subkey of the root; the directory schema of the same name below it
  // gives the ".../qx/qx" path.
  VRNRBKey key = VRNRBRootKey("configuration-schemas", connection_).CreateSubkey("qx");
  VRNRB_Schema type(VRNRB_ComponentID(key.GetKeyPath()), connection_);
  EXPECT_EQ(type.GetType(), "") << "the schema-type key is a plain key";
  type.SetProperty("itemtype", VRNRBValue("__class__"));
  VRNRB_Schema root = type.CreateSubSchema(VRNRB_SchemaType::DirectorySchema, "qx");
  EXPECT_EQ(root.GetComponentID().GetText(),
            "/ZTL_Software/vrnkel/Config/configuration-schemas/qx/qx");

  root.CreateSubSchema(VRNRB_SchemaType::ItemSchema, "zeta");
  root.CreateSubSchema(VRNRB_SchemaType::DirectorySchema, "dir");
  root.CreateSubSchema(VRNRB_SchemaType::ItemSchema, "alpha");
  root.CreateSubSchema(VRNRB_SchemaType::ClassSchema, "cls");
  VRNRB_SchemaList list;
  root.GetSubSchemas(VRNRB_SchemaType::ItemSchema, list);
  // Only item schemas, in creation order: "zeta" comes before "alpha", and the directory and class
  // schemas are left out.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"zeta", "alpha"}));
  root.GetSubSchemas(VRNRB_SchemaType::ClassSchema, list);
  EXPECT_EQ(Names(list), std::vector<std::string>{"cls"});
  EXPECT_EQ(list.front().GetType(), VRNRB_SchemaType::ClassSchema);

  // Names match in any letter case: "ZETA" finds "zeta".
  EXPECT_TRUE(root.HasSubSchema(VRNRB_SchemaType::ItemSchema, "ZETA"));
  EXPECT_FALSE(root.HasSubSchema(VRNRB_SchemaType::DirectorySchema, "zeta"));
  EXPECT_THROW(root.GetSubSchema(VRNRB_SchemaType::DirectorySchema, "zeta"), VRNRBexception);
  // One name per parent across all types: a class schema cannot take the name of the item schema
  // "zeta".
  EXPECT_THROW(root.CreateSubSchema(VRNRB_SchemaType::ClassSchema, "zeta"), VRNRBexception);
  // "__dir__" is neither a schema type nor an attribute type, so the call throws rather than
  // answering false.
  EXPECT_THROW(root.HasSubSchema("__dir__", "zeta"), VRNRBexception);
  root.DeleteSubSchema(VRNRB_SchemaType::DirectorySchema, "zeta");  // other type: stays
  EXPECT_TRUE(root.HasSubSchema(VRNRB_SchemaType::ItemSchema, "zeta"));
  root.DeleteSubSchema(VRNRB_SchemaType::ItemSchema, "zeta");
  EXPECT_FALSE(root.HasSubSchema(VRNRB_SchemaType::ItemSchema, "zeta"));
  EXPECT_THROW(VRNRB_Schema().GetSubSchemas(VRNRB_SchemaType::ItemSchema, list), VRNRBexception);
}

TEST_F(SchemaTest, AttributeSchemasOptionalValuesAndValidators) {
  VRNRB_Schema root = VRNRB_Schema(VRNRBRootKey("configuration-schemas", connection_).CreateSubkey("t"))
                          .CreateSubSchema(VRNRB_SchemaType::DirectorySchema, "t");
  VRNRB_Schema item = root.CreateSubSchema(VRNRB_SchemaType::ItemSchema, "item");
  // An attribute type creates a node of kind attribute-schema and keeps the attribute type as a
  // property.
  VRNRB_Schema mode = item.CreateSubSchema(VRNRB_AttributeType::ListAttribute, "mode");
  item.CreateSubSchema(VRNRB_AttributeType::FreeAttribute, "free");
  EXPECT_EQ(mode.GetType(), VRNRB_SchemaType::AttributeSchema);
  EXPECT_EQ(mode.GetAttributeType(), VRNRB_AttributeType::ListAttribute);
  EXPECT_TRUE(item.HasSubSchema(VRNRB_SchemaType::AttributeSchema, "mode"));
  // Any attribute type finds any attribute schema: "editable-list" finds "free", which was made as
  // a free attribute.
  EXPECT_TRUE(item.HasSubSchema(VRNRB_AttributeType::EditableListAttribute, "free"));
  VRNRB_SchemaList attributes;
  item.GetSubSchemas(VRNRB_SchemaType::AttributeSchema, attributes);
  EXPECT_EQ(Names(attributes), (std::vector<std::string>{"mode", "free"}));

  mode.AddOptionalValue(VRNRBValue("op1"), "One");
  mode.AddOptionalValue(VRNRBValue("abc"), "abc");
  // "OP1" folds to the name of "op1", so its label replaces "One" while the first spelling and
  // place stay.
  mode.AddOptionalValue(VRNRBValue("OP1"), "Uno");
  EXPECT_EQ(mode.GetOptionalValues(),
            (std::vector<std::pair<std::string, std::string>>{{"op1", "Uno"}, {"abc", "abc"}}));

  // Commas, '=' and an empty key survive the "key=value" storage unchanged.
  mode.SetValidator("A", {{"validator-type", "regex"}, {"set-pattern", "a,b=c"}, {"", ""}});
  mode.SetValidator("b", {{"chars-limit", "10"}});
  auto validators = mode.GetValidators();
  ASSERT_EQ(validators.size(), 2u);
  EXPECT_EQ(validators[0].first, "A");
  EXPECT_EQ(validators[0].second,
            (std::map<std::string, std::string>{{"validator-type", "regex"}, {"set-pattern", "a,b=c"}, {"", ""}}));
  mode.SetProperty("update-during-migration", VRNRBValue(2));
  EXPECT_EQ(mode.GetProperty("update-during-migration").ToLong(), 2);
  VRNRBValueMap properties = mode.GetProperties();
  // Optional values and validators live in other name spaces, so only attribute-type and the one
  // property set are counted.
  EXPECT_EQ(properties.size(), 2u) << "attribute-type and update-during-migration";
}

// A folder schema's item schemas with their attribute schemas at once: by
// kind at both levels, in store order, with all of the first level's
// properties and the named ones of the second.
TEST_F(SchemaTest, ReadSubSchemasReadsTwoLevelsByKind) {
  VRNRB_Schema root = VRNRB_Schema(VRNRBRootKey("configuration-schemas", connection_).CreateSubkey("t"))
                          .CreateSubSchema(VRNRB_SchemaType::DirectorySchema, "t");
  VRNRB_Schema zeta = root.CreateSubSchema(VRNRB_SchemaType::ItemSchema, "zeta");
  zeta.SetProperty("Display-Name", VRNRBValue("Z"));
  VRNRB_Schema port = zeta.CreateSubSchema(VRNRB_AttributeType::FreeAttribute, "port");
  port.SetProperty("Update-During-Migration", VRNRBValue("2"));
  port.SetProperty("default-value", VRNRBValue("80"));
  zeta.CreateSubSchema(VRNRB_SchemaType::AttributeSchema, "host");
  // A plain key under an item schema is not of the attribute-schema kind, so it is not read.
  VRNRBKey(zeta.GetKey()).CreateSubkey("stray");  // not an attribute schema
  VRNRB_Schema dir = root.CreateSubSchema(VRNRB_SchemaType::DirectorySchema, "dir");
  // Lies below a directory schema, which the first level (item schemas only) does not take in.
  dir.CreateSubSchema(VRNRB_SchemaType::AttributeSchema, "below-a-directory");
  root.CreateSubSchema(VRNRB_SchemaType::ItemSchema, "alpha");

  // The wanted property is named in lower case; it still matches "Update-During-Migration".
  std::vector<VRNRB_SchemaRead> read = root.ReadSubSchemas(
      VRNRB_SchemaType::ItemSchema, VRNRB_SchemaType::AttributeSchema, {"update-during-migration"});
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].schema.GetName(), "zeta");
  EXPECT_EQ(read[1].schema.GetName(), "alpha");
  EXPECT_TRUE(read[1].subs.empty());
  // The property map's keys compare without case, so "display-name" finds "Display-Name".
  EXPECT_EQ(read[0].properties.at(VRNNoCaseString("display-name")).ToString(), "Z");
  ASSERT_EQ(read[0].subs.size(), 2u);
  EXPECT_EQ(read[0].subs[0].schema.GetName(), "port");
  EXPECT_EQ(read[0].subs[0].schema.GetKey().GetKeyPath(), port.GetKey().GetKeyPath());
  EXPECT_EQ(read[0].subs[0].schema.GetType(), VRNRB_SchemaType::AttributeSchema);
  // The one property asked for, by its first spelling; not the others.
  ASSERT_EQ(read[0].subs[0].properties.size(), 1u);
  // The key keeps its stored spelling, not the spelling that was asked for.
  EXPECT_EQ(read[0].subs[0].properties.begin()->first, "Update-During-Migration");
  EXPECT_EQ(read[0].subs[0].properties.begin()->second.ToString(), "2");
  EXPECT_EQ(read[0].subs[1].schema.GetName(), "host");
  EXPECT_TRUE(read[0].subs[1].properties.empty());
  // Without a second type, the first level alone.
  std::vector<VRNRB_SchemaRead> attributes =
      zeta.ReadSubSchemas(VRNRB_SchemaType::AttributeSchema, "");
  ASSERT_EQ(attributes.size(), 2u);
  // With an empty sub_type the first level carries all of its properties: attribute-type plus the
  // two that were set.
  EXPECT_EQ(attributes[0].properties.size(), 3u) << "attribute-type, and the two set";
  EXPECT_TRUE(attributes[0].subs.empty());
  // No class schemas under root gives an empty result, not an exception.
  EXPECT_TRUE(root.ReadSubSchemas(VRNRB_SchemaType::ClassSchema, VRNRB_SchemaType::ItemSchema).empty());
  EXPECT_THROW(VRNRB_Schema().ReadSubSchemas(VRNRB_SchemaType::ItemSchema, ""), VRNRBexception);
}
