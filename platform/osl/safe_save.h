// Saving a whole file so that a reader (or a crash) never sees a half-written
// one: the content goes to an unnamed temporary file in the target's folder
// (O_TMPFILE), which gets its name only once everything is written and
// synced. Where the file system has no unnamed files, a named temporary
// beside the target (mode 0600 from its first byte) takes its place and is
// removed on every failure. A killed save leaves no copy of the content
// behind on file systems with unnamed files; the target is either wholly the
// old file or wholly the new one.
//
// A file that is replaced keeps its owner, group and mode (see SaveAccess
// for files that may hold secrets); being a new file, it is split from the
// other names of a hard-linked target. Where the new file cannot be made
// so (the folder refuses new files to this account, or the old owner
// cannot be given to a new file), the old file is written in place instead:
// checked content, then truncated, written and synced, which keeps what it
// is but is not atomic.
//
// What the path names is kept: a symbolic link is followed to the end of its
// chain, under the link rule of write_target.h, and the file it names is
// replaced in that file's own folder, the link staying as it was; a device,
// FIFO or socket is written in place, never replaced or renamed over. A link
// that names no file, a link the rule refuses, and a folder, are refused.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

struct SafeSaveResult {
  bool ok = false;
  std::string what;  // the step that failed ("cannot write", ...)
  int error = 0;     // its errno

  // "what: strerror(error)", or "" when ok.
  std::string Text() const;
};

// Who may read the file a save puts into place. A device, FIFO or stream
// keeps its own permissions.
enum class SaveAccess {
  // A new file gets the save's mode; a replaced one keeps its own.
  kAsBefore,
  // For files that may hold secrets: a new file gets the save's (owner-only)
  // mode; a replaced one keeps its owner's part of its mode and loses what
  // it gave its group and others.
  kOwnerOnly,
};

// Writes `content` as the file `path`; a new file gets the permissions
// `mode` (exactly, whatever the umask). The temporary is owner-only until
// it is complete.
SafeSaveResult SaveFileSafely(const std::string& path, std::string_view content, mode_t mode,
                              SaveAccess access);

// Where content made piece by piece goes: each Write hands one block over
// (written out before it returns); false once the save has failed, after
// which the maker should stop.
class SafeSaveOutput {
 public:
  virtual bool Write(std::string_view block) = 0;

 protected:
  ~SafeSaveOutput() = default;
};

// Content made while it is saved, so that it is never held whole. Both
// functions make the same content each time they run: `check` runs before
// `write` for an in-place target, and `write` may run a second time when
// the first way of putting a file into place turns out to be unavailable
// after the content was written.
struct SafeSaveContent {
  // Makes the content into `out`; false abandons the save, and nothing of
  // what was written stays (a file is left as it was).
  std::function<bool(SafeSaveOutput& out)> write;
  // Whether `write` will succeed, writing nothing: run before a device,
  // FIFO, stream or file written in place is opened, where what is written
  // cannot be taken back, and the save abandoned when it fails. nullptr:
  // `write` never abandons.
  std::function<bool()> check;
};

// As above with the content made while it is written. A save that `check`
// or `write` abandoned fails with "the content was refused" (error 0).
SafeSaveResult SaveFileSafely(const std::string& path, const SafeSaveContent& content, mode_t mode,
                              SaveAccess access);

// Creates the file `path` with `content` and `mode`, complete or not at
// all: it gets its name only once written and synced, and the save fails
// ("it already exists", EEXIST) when anything is at the path, also when it
// appeared meanwhile. No link at the path is followed.
SafeSaveResult SaveNewFileSafely(const std::string& path, std::string_view content, mode_t mode);

// What a save of `path` would meet before it writes anything: the refusal
// of a folder, of a link that names no file in its place or that the link
// rule refuses, or a name the
// file system does not take (too long) or a folder it cannot look into;
// ok when the save would go on to write. Nothing is opened or written, so
// a caller that saves several files can check every target first.
SafeSaveResult CheckSaveTarget(const std::string& path);

// The permissions a new file gets by default: 0666 without the umask.
mode_t DefaultFileMode();

// Test seams: force the named temporary as if the file system had no
// unnamed files; run `hook` after the content is written and synced, just
// before the file is put into place (nullptr: none).
void SetSafeSaveNamedTemporaryOnly(bool named_only);
void SetSafeSaveBeforeLinkHook(void (*hook)());
