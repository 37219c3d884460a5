// The installed-components list: one key per component below the root key
// "component-info", whose values are the component's properties. A missing
// property reads as "".
#pragma once

#include <list>
#include <string>

#include "platform/rb/connection.h"
#include "platform/rb/key.h"

// Property names of a component.
class VRNComponentInfoProperty {
 public:
  static const std::string& GetComponentID();       // "component-id"
  static const std::string& GetInstallationName();  // "installation-name"
  static const std::string& GetManagementType();    // "management-type"
  static const std::string& GetProduct();           // "product"
  static const std::string& GetComputerNameA();     // "computer-name"
};

class VRNComponentInfo {
 public:
  explicit VRNComponentInfo(const VRNRBKey& key);
  // The property's text; "" when the component does not have it.
  std::string GetProperty(const std::string& name) const;
  // The name of the component's key below "component-info".
  std::string GetKeyName() const { return key_.GetKeyName(); }

 private:
  VRNRBKey key_;
};

class VRNComponentInfoList {
 public:
  explicit VRNComponentInfoList(const VRNConnection& connection);
  // Every component in store order (the list is replaced).
  void Get(std::list<VRNComponentInfo>& out) const;
  // The components that match an RFC 4515 filter over their properties,
  // e.g. "(&(management-type=Configurations)(installation-name=qxmain))";
  // a malformed filter throws VRNRBexception.
  void Get(const std::string& filter, std::list<VRNComponentInfo>& out) const;

 private:
  VRNConnection connection_;
};
