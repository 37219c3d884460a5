// Holds a toolkit critical section for exactly the scope of the object:
// locked when built, unlocked when destroyed (also when an exception leaves
// the scope). It cannot be released early, copied or moved.
#pragma once

#include "platform/toolkit/locks.h"

class CCriticalSectionLock {
 public:
  explicit CCriticalSectionLock(os_critical_section& section) : section_(&section) {
    section_->lock();
  }
  explicit CCriticalSectionLock(os_critical_section* section) : section_(section) {
    if (section_) section_->lock();
  }
  ~CCriticalSectionLock() {
    if (section_) section_->unlock();
  }
  CCriticalSectionLock(const CCriticalSectionLock&) = delete;
  CCriticalSectionLock& operator=(const CCriticalSectionLock&) = delete;

 private:
  os_critical_section* section_;
};
