// The process configuration of a component, under
// "process-configurations/<name>":
//   values of the key      its properties ("component-id" selects it,
//                          "name" is the process name)
//   items/                 one value per item
//   groups/<group>/<item>  one key per group item; its plain values are the
//                          item's attributes
//   log/<log name>         one value per log setting (GetLogConfiguration)
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/osl/ini.h"
#include "platform/rb/component_id.h"
#include "platform/rb/connection.h"
#include "platform/rb/key.h"
#include "platform/rb/nocase_string.h"
#include "platform/rb/value.h"

class VRNRB_ProcessConfigurationItem {
 public:
  using Attribute = std::pair<VRNNoCaseString, VRNRBValue>;
  using AttributeIterator = std::vector<Attribute>::const_iterator;

  VRNRB_ProcessConfigurationItem() = default;
  explicit VRNRB_ProcessConfigurationItem(const VRNRBKey& key);

  const std::string& GetName() const { return name_; }
  // The attributes in store order, read when the item was read.
  AttributeIterator AttributeBegin() const { return attributes_->begin(); }
  AttributeIterator AttributeEnd() const { return attributes_->end(); }
  bool HasAttribute(const std::string& name) const;
  // Throws VRNRBexception when absent.
  VRNRBValue GetAttribute(const std::string& name) const;

 private:
  std::string name_;
  std::shared_ptr<const std::vector<Attribute>> attributes_ =
      std::make_shared<const std::vector<Attribute>>();
};

class VRNRB_ProcessConfigurationGroup {
 public:
  using ItemIterator = std::vector<VRNRB_ProcessConfigurationItem>::const_iterator;

  VRNRB_ProcessConfigurationGroup() = default;
  explicit VRNRB_ProcessConfigurationGroup(const VRNRBKey& key);

  const std::string& GetName() const { return name_; }
  // The items in store order. Begin and End of one group object belong
  // together.
  ItemIterator Begin() const { return items_->begin(); }
  ItemIterator End() const { return items_->end(); }
  ItemIterator begin() const { return Begin(); }
  ItemIterator end() const { return End(); }

 private:
  std::string name_;
  std::shared_ptr<const std::vector<VRNRB_ProcessConfigurationItem>> items_ =
      std::make_shared<const std::vector<VRNRB_ProcessConfigurationItem>>();
};

class VRNRB_ProcessConfiguration {
 public:
  VRNRB_ProcessConfiguration(const VRNRB_ComponentID& component_id,
                             const VRNConnection& connection);

  // Finds the process configuration: the key at the id's key path when the
  // id is one below "process-configurations", else the first key there
  // whose property "component-id" equals the id's text (without regard to
  // case). Throws VRNRBexception when there is none. The other operations
  // load on first use.
  void Load();

  const VRNRB_ComponentID& GetComponentID() const { return component_id_; }
  // A property of the process configuration ("name", "component-id", ...);
  // throws when absent.
  VRNRBValue GetProperty(const std::string& name) const;
  // An item value; throws VRNRBexception when the item is not defined.
  VRNRBValue Get(const std::string& item) const;
  void Set(const std::string& item, const VRNRBValue& value);
  bool Has(const std::string& item) const;

  // Throws when the group does not exist.
  VRNRB_ProcessConfigurationGroup GetGroup(const std::string& group) const;
  // "group/item", or an item name looked up in the groups in store order;
  // throws when there is none.
  VRNRB_ProcessConfigurationItem GetItem(const std::string& name) const;

  // Adds one group per log ("log/<log name>") to the ini, with one key per
  // log setting ("file", ...): what CLog::Load (ini, log name) reads.
  void GetLogConfiguration(Ini& ini) const;

  // The process configuration's key.
  const VRNRBKey& GetKey() const;

 private:
  void EnsureLoaded() const;

  VRNRB_ComponentID component_id_;
  VRNConnection connection_;
  mutable VRNRBKey key_;
};
