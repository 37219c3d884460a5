// Typed values held by the leaves of the settings tree: a number, a text or
// an error marker, told apart by their type code. One shared error value
// (code 0) stands for "no value" and is what every failed lookup returns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/name_table.h"

enum ValueType : int32_t {
  kNumberValue = 1,
  kStringValue = 2,
  kErrorValue = 3,
};

// True when a string leaf of this name, inside a directory of that name,
// must be shown masked: the names "password", "newpassword" and "confirm",
// and every leaf whose own name or whose directory's name contains
// "password" or "secret" (names are lower case already).
bool IsMaskedName(const CNameId& leaf_name, const CNameId& directory_name = CNameId());

class CValueObj {
 public:
  explicit CValueObj(int32_t type) : type_(type) {}
  CValueObj(const CValueObj&) = default;
  virtual ~CValueObj() = default;

  // Copies the other's contents when it has the same kind; else nothing.
  virtual CValueObj& Assign(const CValueObj& other);
  // A new value of the same class and contents; the caller owns it.
  virtual CValueObj* Clone() const;
  // Appends the printed form. A string under a masked name prints "*****".
  virtual void AppendAsText(std::string& out, const CNameId& name,
                            const CNameId& directory_name = CNameId()) const;
  virtual bool IsEqual(const CValueObj& other) const;

  int32_t GetType() const { return type_; }

 protected:
  CValueObj& operator=(const CValueObj&) = default;
  int32_t type_;
};

class CNumberValue : public CValueObj {
 public:
  explicit CNumberValue(double number = 0) : CValueObj(kNumberValue), number_(number) {}
  CNumberValue(const CNumberValue&) = default;

  CValueObj& Assign(const CValueObj& other) override;
  CValueObj* Clone() const override;
  void AppendAsText(std::string& out, const CNameId& name,
                    const CNameId& directory_name = CNameId()) const override;
  bool IsEqual(const CValueObj& other) const override;

  double GetNumber() const { return number_; }
  void SetNumber(double number) { number_ = number; }

 private:
  double number_;
};

class CStringValue : public CValueObj {
 public:
  CStringValue() : CValueObj(kStringValue) {}
  explicit CStringValue(std::string_view text) : CValueObj(kStringValue), text_(text) {}
  CStringValue(const CStringValue&) = default;

  CValueObj& Assign(const CValueObj& other) override;
  CValueObj* Clone() const override;
  void AppendAsText(std::string& out, const CNameId& name,
                    const CNameId& directory_name = CNameId()) const override;
  bool IsEqual(const CValueObj& other) const override;

  const std::string& GetString() const { return text_; }
  void SetString(std::string_view text) { text_ = text; }

 private:
  std::string text_;
};

class CErrorValue : public CValueObj {
 public:
  explicit CErrorValue(int32_t code = 0) : CValueObj(kErrorValue), code_(code) {}
  CErrorValue(const CErrorValue&) = default;

  CValueObj& Assign(const CValueObj& other) override;
  CValueObj* Clone() const override;
  void AppendAsText(std::string& out, const CNameId& name,
                    const CNameId& directory_name = CNameId()) const override;
  bool IsEqual(const CValueObj& other) const override;

  int32_t GetCode() const { return code_; }
  void SetCode(int32_t code) { code_ = code; }
  const std::string& GetString() const { return GetEmptyString(); }

  // The shared error value (code 0). Nobody deletes or changes it.
  static const CErrorValue& GetInstance();

 private:
  int32_t code_;
};
