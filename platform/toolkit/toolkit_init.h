// Start and end of the toolkit's parts. Each init is counted and each exit
// releases one count; the calls nest, so a program initialises what it
// uses and releases it in reverse order on every way out.
#pragma once

void os_init_time_toolkit();
void os_exit_time_toolkit();
void os_init_file_toolkit();
void os_exit_file_toolkit();
void os_init_thread_toolkit();
void os_exit_thread_toolkit();

// Counts, for tests.
int os_time_toolkit_users();
int os_file_toolkit_users();
int os_thread_toolkit_users();
