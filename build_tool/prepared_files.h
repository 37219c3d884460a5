// Files that one step of the build tool prepares in full before it saves
// the first of them (the extraction: its inis, the Relaygate merge and
// "comlist.xml"). A failure while preparing leaves the target folder as it
// was; only a failure of the file system while saving can leave the files
// saved before it.
#pragma once

#include <map>
#include <string>
#include <vector>

class VRNPreparedFiles {
 public:
  // Adds the file, or replaces its text where it was already prepared (it
  // keeps its place). owner_only: saved 0600 from its first byte (it may
  // hold secrets); otherwise an existing file keeps its permissions.
  void Set(const std::string& name, std::string text, bool owner_only);
  // The prepared text, or nullptr.
  const std::string* Find(const std::string& name) const;
  // The file is no longer to be saved.
  void Drop(const std::string& name);
  // The file of that name in the folder is removed once every prepared
  // file is saved.
  void RemoveAfterSaving(const std::string& name);
  // The names still to be saved, in the order they were first set.
  std::vector<std::string> Names() const;

  // Saves every prepared file into the folder (each one a safe save), in
  // order, then removes the noted files. Every target is checked before
  // the first is saved (CheckSaveTarget: a folder or a link that names no
  // file in its place, a name the file system does not take), so such a
  // refusal saves nothing; a save that fails throws VRNError naming the
  // file.
  void Save(const std::string& directory) const;

 private:
  struct File {
    std::string name;
    std::string text;
    bool owner_only = true;
    bool dropped = false;
  };
  std::vector<File> files_;
  std::map<std::string, size_t> index_;
  std::vector<std::string> removals_;
};
