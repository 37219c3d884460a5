// Locks of the operating-system toolkit. The bool of the constructors asks
// for an initially locked object on some platforms; here it must be false.
#pragma once

#include <mutex>
#include <shared_mutex>
#include <thread>

class os_mutex {
 public:
  explicit os_mutex(bool initially_locked = false) {
    if (initially_locked) m_.lock();
  }
  void lock() { m_.lock(); }
  void unlock() { m_.unlock(); }

 private:
  std::mutex m_;
};

// Recursive, like the critical sections it stands in for.
class os_critical_section {
 public:
  explicit os_critical_section(bool initially_locked = false) {
    if (initially_locked) m_.lock();
  }
  void lock() { m_.lock(); }
  void unlock() { m_.unlock(); }

 private:
  std::recursive_mutex m_;
};

class os_condition_mutex {
 public:
  explicit os_condition_mutex(bool initially_locked = false) {
    if (initially_locked) m_.lock();
  }
  void lock() { m_.lock(); }
  void unlock() { m_.unlock(); }

 private:
  std::mutex m_;
};

class os_read_write_semaphore {
 public:
  void read_lock() { m_.lock_shared(); }
  void read_unlock() { m_.unlock_shared(); }
  void write_lock() { m_.lock(); }
  void write_unlock() { m_.unlock(); }

 private:
  std::shared_mutex m_;
};

using os_thread_t = std::thread::id;

struct os_this_thread {
  static os_thread_t tid() { return std::this_thread::get_id(); }
};
