// A catalog message with up to five text arguments and an optional number,
// kept until its text is needed.
#pragma once

#include <cstdint>
#include <string>

class CMessageWithArgs {
 public:
  // `id` is not copied: it must outlive the value (literal ids do).
  explicit CMessageWithArgs(const char* id);
  CMessageWithArgs(const char* id, const std::string& a1);
  CMessageWithArgs(const char* id, const std::string& a1, const std::string& a2);
  CMessageWithArgs(const char* id, const std::string& a1, const std::string& a2,
                   const std::string& a3);
  CMessageWithArgs(const char* id, const std::string& a1, const std::string& a2,
                   const std::string& a3, const std::string& a4);
  CMessageWithArgs(const char* id, const std::string& a1, const std::string& a2,
                   const std::string& a3, const std::string& a4, const std::string& a5);
  // Four texts, then the number.
  CMessageWithArgs(const char* id, const std::string& a1, const std::string& a2,
                   const std::string& a3, const std::string& a4, int32_t number);

  CMessageWithArgs(const CMessageWithArgs& other);
  CMessageWithArgs& operator=(const CMessageWithArgs& other);

  // The catalog text of the id with the meaningful texts in order and then,
  // when there is one, the number.
  std::string GetText() const;

  const char* Id() const { return id_; }
  int32_t Count() const { return count_; }
  bool HasNumber() const { return has_number_; }
  int32_t Number() const { return number_; }
  const std::string& Argument(int index) const { return args_[index]; }

  static constexpr int kMaxArgs = 5;

 private:
  void CopyFrom(const CMessageWithArgs& other);

  const char* id_;
  std::string args_[kMaxArgs];
  int32_t number_ = 0;
  bool has_number_ = false;
  int32_t count_ = 0;
};
