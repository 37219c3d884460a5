// What a path that a program is about to write names, found before
// anything is opened for writing: the one place where the writers of the
// tool set (the safe save, the log file) decide whether to follow a
// symbolic link.
//
// A link is followed only when it belongs to the account that runs the
// program, to root, or to the owner of the file at the end of its chain: a
// link can then send a write only where its own owner could write anyway.
// A link that another account put into a folder it may write (a shared
// log or settings folder) cannot make a program run as root write a file
// of root's, or of a third account's. Every link of a chain is held to
// the rule; a refused link is named, and nothing is opened.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

struct WriteTarget {
  enum class Kind {
    kMissing,  // nothing there yet: a new file at `path`
    kRegular,  // a regular file
    kFolder,
    kStream,   // reached through a link in /proc: a stream a process holds open
    kSpecial,  // a device, FIFO or socket
  };
  Kind kind = Kind::kMissing;
  // Where the chain of links ends: the path itself when it is no link; for
  // a stream, the link in /proc (which only the kernel can follow).
  std::string path;
  // True when at least one link was followed to get there.
  bool through_link = false;
  // What is there, links followed (not for kMissing).
  struct stat st {};
};

struct WriteTargetFailure {
  std::string what;  // "refusing to follow the link /x/y: ..." or the step that failed
  int error = 0;     // its errno, 0 when `what` says it all

  // "what: strerror(error)", or `what` alone.
  std::string Text() const;
};

// Finds what `path` names. False with the reason when a link on the way is
// refused by the rule above, cannot be read, or the chain is longer than
// the kernel's 40 links.
bool ResolveWriteTarget(const std::string& path, WriteTarget& target, WriteTargetFailure& failure);

// The rule itself: may a program running as `account` write through a link
// owned by `link_owner` whose chain ends at a file owned by `file_owner`
// (-1 when no file is there)?
bool MayFollowLink(uid_t account, uid_t link_owner, uid_t file_owner);

// The folder part of a path ("." when it has none).
std::string FolderOfPath(const std::string& path);
