/*
 * Stores a catalog id pointer, up to five argument texts with their count, and an optional number,
 * and renders them on request. Copying goes through CopyFrom, which takes the other value's count
 * clamped to 0..5 and copies only that many texts. GetText looks the id up in the catalog and
 * streams the texts in order and then the number.
 */
#include "text/message_with_args.h"

#include "platform/osl/message.h"

CMessageWithArgs::CMessageWithArgs(const char* id) : id_(id) {}

CMessageWithArgs::CMessageWithArgs(const char* id, const std::string& a1)
    : id_(id), args_{a1}, count_(1) {}

CMessageWithArgs::CMessageWithArgs(const char* id, const std::string& a1, const std::string& a2)
    : id_(id), args_{a1, a2}, count_(2) {}

CMessageWithArgs::CMessageWithArgs(const char* id, const std::string& a1, const std::string& a2,
                                   const std::string& a3)
    : id_(id), args_{a1, a2, a3}, count_(3) {}

CMessageWithArgs::CMessageWithArgs(const char* id, const std::string& a1, const std::string& a2,
                                   const std::string& a3, const std::string& a4)
    : id_(id), args_{a1, a2, a3, a4}, count_(4) {}

CMessageWithArgs::CMessageWithArgs(const char* id, const std::string& a1, const std::string& a2,
                                   const std::string& a3, const std::string& a4,
                                   const std::string& a5)
    : id_(id), args_{a1, a2, a3, a4, a5}, count_(5) {}

// The count stays 4 because the number is kept apart from the texts.
CMessageWithArgs::CMessageWithArgs(const char* id, const std::string& a1, const std::string& a2,
                                   const std::string& a3, const std::string& a4, int32_t number)
    : id_(id), args_{a1, a2, a3, a4}, number_(number), has_number_(true), count_(4) {}

// id_ has no default initializer, so it is set here before CopyFrom; the other texts start empty.
CMessageWithArgs::CMessageWithArgs(const CMessageWithArgs& other) : id_(other.id_) {
  CopyFrom(other);
}

CMessageWithArgs& CMessageWithArgs::operator=(const CMessageWithArgs& other) {
  if (this != &other) {
    // Clearing first keeps no old texts past the source's count; for example, a four-text target
    // assigned from a two-text value has slots 2 and 3 emptied.
    for (auto& a : args_) a.clear();
    CopyFrom(other);
  }
  return *this;
}

void CMessageWithArgs::CopyFrom(const CMessageWithArgs& other) {
  id_ = other.id_;
  number_ = other.number_;
  has_number_ = other.has_number_;
  // A count outside 0..5 is clamped before it is used as the loop bound over args_.
  count_ = other.count_ < 0 ? 0 : (other.count_ > kMaxArgs ? kMaxArgs : other.count_);
  for (int i = 0; i < count_; ++i) args_[i] = other.args_[i];
}

std::string CMessageWithArgs::GetText() const {
  // A null id is looked up as the empty string.
  Message entry = Message("")[id_ ? id_ : ""];
  for (int i = 0; i < count_ && i < kMaxArgs; ++i) entry << args_[i];
  // The number is widened to long before it is streamed.
  if (has_number_) entry << static_cast<long>(number_);
  return entry.Text();
}
