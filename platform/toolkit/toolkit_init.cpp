/*
 * Keeps an atomic count of users for each toolkit part, raised by its init and lowered by its
 * exit.
 */
#include "platform/toolkit/toolkit_init.h"

#include <atomic>
#include <ctime>

namespace {
std::atomic<int> g_time{0}, g_file{0}, g_thread{0};
// Decrements only while the count is above zero, retrying when another thread changed it in
// between, so an extra exit leaves the count at 0 instead of going negative.
void Release(std::atomic<int>& n) {
  int v = n.load();
  while (v > 0 && !n.compare_exchange_weak(v, v - 1)) {
  }
}
}  // namespace

void os_init_time_toolkit() {
  if (g_time++ == 0) tzset();  // local-time conversions read the zone once
}
void os_exit_time_toolkit() { Release(g_time); }
void os_init_file_toolkit() { ++g_file; }
void os_exit_file_toolkit() { Release(g_file); }
void os_init_thread_toolkit() { ++g_thread; }
void os_exit_thread_toolkit() { Release(g_thread); }
int os_time_toolkit_users() { return g_time.load(); }
int os_file_toolkit_users() { return g_file.load(); }
int os_thread_toolkit_users() { return g_thread.load(); }
