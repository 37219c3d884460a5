/*
 * Holds the prepared files in a vector, in the order each name was first set, plus a map from name
 * to position. Dropping a file only marks it, so the entry keeps its position and a later Set
 * brings it back there. Save reads the vector three times: it checks every file not dropped, then
 * saves each, then removes the noted names.
 */
#include "build_tool/prepared_files.h"

#include <ostream>

#include "platform/osl/file_system.h"
#include "platform/osl/log.h"
#include "platform/osl/safe_save.h"
#include "platform/osl/vrn_error.h"
#include "platform/toolkit/path.h"

void VRNPreparedFiles::Set(const std::string& name, std::string text, bool owner_only) {
  auto found = index_.find(name);
  if (found != index_.end()) {
    File& file = files_[found->second];
    file.text = std::move(text);
    file.owner_only = owner_only;
    // Setting a dropped name again brings it back at its first position.
    file.dropped = false;
    return;
  }
  // The position is taken before push_back, so files_.size() is the index the new entry will get.
  index_.emplace(name, files_.size());
  files_.push_back(File{name, std::move(text), owner_only, false});
}

const std::string* VRNPreparedFiles::Find(const std::string& name) const {
  auto found = index_.find(name);
  if (found == index_.end() || files_[found->second].dropped) return nullptr;
  return &files_[found->second].text;
}

void VRNPreparedFiles::Drop(const std::string& name) {
  auto found = index_.find(name);
  if (found != index_.end()) files_[found->second].dropped = true;
}

void VRNPreparedFiles::RemoveAfterSaving(const std::string& name) { removals_.push_back(name); }

std::vector<std::string> VRNPreparedFiles::Names() const {
  std::vector<std::string> names;
  for (const File& file : files_) {
    if (!file.dropped) names.push_back(file.name);
  }
  return names;
}

void VRNPreparedFiles::Save(const std::string& directory) const {
  auto path_of = [&](const std::string& name) { return os_path(directory).cd(name).str(); };
  // Every target first (a folder or a dangling link in its place, a name
  // too long for the file system): a refusal leaves no earlier file saved.
  for (const File& file : files_) {
    if (file.dropped) continue;
    const SafeSaveResult target = CheckSaveTarget(path_of(file.name));
    if (!target.ok) {
      VRN_THROW("Cannot write " + path_of(file.name) + ": " + target.Text() +
                    "; nothing was written",
                0, 12);
    }
  }
  // Files are written in vector order; a save that fails here throws after the earlier files are
  // already on disk.
  for (const File& file : files_) {
    if (file.dropped) continue;
    const std::string path = path_of(file.name);
    CLogMsg("") << LogSeverity(1) << ("Flushing into " + path) << std::flush;
    std::string error;
    const bool saved = file.owner_only ? SavePrivateFileReplacing(path, file.text, &error)
                                       : SaveFileReplacing(path, file.text, &error);
    if (!saved) VRN_THROW("Cannot write " + path + ": " + error, 0, 12);
  }
  // Removals run only once every save has succeeded, since a failed save throws before this line.
  for (const std::string& name : removals_) Osl_File_System::remove(path_of(name));
}
