// The id of a component, a configuration or a schema. Built empty, from its
// text, or from a key path ("/ZTL_Software/vrnkel/Config/configurations/
// <type>/<name>") with an optional name part. A configuration or schema
// opened with an id is the one at its key path; a process configuration is
// the one whose property "component-id" equals the id's text.
#pragma once

#include <string>

class VRNRB_ComponentID {
 public:
  VRNRB_ComponentID() = default;
  explicit VRNRB_ComponentID(const std::string& text) : text_(text) {}
  explicit VRNRB_ComponentID(const char* text) : text_(text ? text : "") {}

  // Sets the key path; the text becomes the key path as well.
  void SetKeyPath(const std::string& key_path) { text_ = key_path; }
  // The key path (the text itself).
  const std::string& GetKeyPath() const { return text_; }
  // The name part: as set, else the last name of the key path.
  void SetName(const std::string& name) { name_ = name; }
  std::string GetName() const;

  bool IsEmpty() const { return text_.empty(); }
  const std::string& GetText() const { return text_; }
  operator std::string() const { return text_; }

  friend bool operator==(const VRNRB_ComponentID& a, const VRNRB_ComponentID& b) {
    return a.text_ == b.text_;
  }

 private:
  std::string text_;
  std::string name_;
};
