#include "platform/rb/schema.h"

#include <gtest/gtest.h>

#include "platform/rb/rb_error.h"
#include "platform/rb/test_support.h"

namespace {

class SchemaTest : public ::testing::Test {
 protected:
  VrnTempDir dir_;
  VRNConnection connection_ = VrnMakeStore(dir_.File("store.db"));
};

std::vector<std::string> Names(const VRNRB_SchemaList& list) {
  std::vector<std::string> names;
  for (const VRNRB_Schema& schema : list) names.push_back(schema.GetName());
  return names;
}

}  // namespace

TEST_F(SchemaTest, SubSchemasByTypeAndName) {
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
  EXPECT_EQ(Names(list), (std::vector<std::string>{"zeta", "alpha"}));
  root.GetSubSchemas(VRNRB_SchemaType::ClassSchema, list);
  EXPECT_EQ(Names(list), std::vector<std::string>{"cls"});
  EXPECT_EQ(list.front().GetType(), VRNRB_SchemaType::ClassSchema);

  EXPECT_TRUE(root.HasSubSchema(VRNRB_SchemaType::ItemSchema, "ZETA"));
  EXPECT_FALSE(root.HasSubSchema(VRNRB_SchemaType::DirectorySchema, "zeta"));
  EXPECT_THROW(root.GetSubSchema(VRNRB_SchemaType::DirectorySchema, "zeta"), VRNRBexception);
  EXPECT_THROW(root.CreateSubSchema(VRNRB_SchemaType::ClassSchema, "zeta"), VRNRBexception);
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
  VRNRB_Schema mode = item.CreateSubSchema(VRNRB_AttributeType::ListAttribute, "mode");
  item.CreateSubSchema(VRNRB_AttributeType::FreeAttribute, "free");
  EXPECT_EQ(mode.GetType(), VRNRB_SchemaType::AttributeSchema);
  EXPECT_EQ(mode.GetAttributeType(), VRNRB_AttributeType::ListAttribute);
  EXPECT_TRUE(item.HasSubSchema(VRNRB_SchemaType::AttributeSchema, "mode"));
  EXPECT_TRUE(item.HasSubSchema(VRNRB_AttributeType::EditableListAttribute, "free"));
  VRNRB_SchemaList attributes;
  item.GetSubSchemas(VRNRB_SchemaType::AttributeSchema, attributes);
  EXPECT_EQ(Names(attributes), (std::vector<std::string>{"mode", "free"}));

  mode.AddOptionalValue(VRNRBValue("op1"), "One");
  mode.AddOptionalValue(VRNRBValue("abc"), "abc");
  mode.AddOptionalValue(VRNRBValue("OP1"), "Uno");
  EXPECT_EQ(mode.GetOptionalValues(),
            (std::vector<std::pair<std::string, std::string>>{{"op1", "Uno"}, {"abc", "abc"}}));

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
  EXPECT_EQ(properties.size(), 2u) << "attribute-type and update-during-migration";
}
