// Reading a file that holds a secret (a key, passwords): only a file that
// no other account can read or change is taken, so that a secret kept
// there stays the owner's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class os_owner_only_error {
  none,
  cannot_open,      // missing, unreadable, or a symbolic link
  not_regular,      // a folder, a device, a FIFO
  open_to_others,   // a permission bit for the group or others is set
  cannot_read,
};

// Reads at most max_bytes of the file at path into text (replacing what it
// held). The file is opened without following a symbolic link in its last
// step, and must be a regular file whose mode gives the group and others
// nothing (0600 or 0400). On an error text is empty.
os_owner_only_error os_read_owner_only_file(const std::string& path, std::string& text,
                                            std::size_t max_bytes = SIZE_MAX);

// What the error says of the file, to follow its name: "cannot be opened",
// "is not a regular file", "may be read by others than its owner", "cannot
// be read"; "" for none.
const char* os_owner_only_error_text(os_owner_only_error error);

// Overwrites the bytes of a text that held a secret before it is dropped,
// so that the secret is not left in freed memory.
void os_wipe_secret(std::string& text);
