#include "platform/osl/message.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <sstream>
#include <string_view>

#include "platform/osl/builtin_catalog.h"
#include "platform/osl/file_read.h"
#include "platform/osl/log.h"
#include "platform/osl/vrn_error.h"

namespace {

using Texts = std::map<std::string, std::string, std::less<>>;

struct Catalog {
  std::shared_mutex mutex;
  Texts texts;
};

Catalog& TheCatalog() {
  static Catalog* catalog = new Catalog();
  return *catalog;
}

// Reads catalog lines into texts; false when the stream broke.
bool ParseCatalog(std::istream& in, Texts& texts) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    size_t blank = line.find(' ');
    if (blank == std::string::npos) {
      texts[line] = "";
    } else {
      texts[line.substr(0, blank)] = line.substr(blank + 1);
    }
  }
  return !in.bad();
}

// The shipped catalog, built into the program: the text of an id that no
// loaded catalog holds, so that a program whose installation catalog is
// missing (or not loaded yet) still says what went wrong instead of
// printing a bare id.
const Texts& BuiltInTexts() {
  static const Texts* texts = [] {
    auto* parsed = new Texts();
    std::istringstream in{std::string(VrnBuiltInCatalog())};
    ParseCatalog(in, *parsed);
    return parsed;
  }();
  return *texts;
}

// Loads the file into the process catalog; what reading it gave.
FileReadResult TryLoadCatalogFile(const std::string& path) {
  std::string text;
  const FileReadResult read = ReadRegularFile(path, text);
  if (!read.ok()) return read;
  Texts loaded;
  std::istringstream in(std::move(text));
  ParseCatalog(in, loaded);
  Catalog& catalog = TheCatalog();
  std::unique_lock lock(catalog.mutex);
  for (auto& [id, t] : loaded) catalog.texts[id] = std::move(t);
  return read;
}

void LoadCatalogFile(const std::string& path) {
  const FileReadResult read = TryLoadCatalogFile(path);
  if (!read.ok()) VRN_THROW("Cannot read the message catalog " + path + ": " + read.Reason(), 0, 12);
}

}  // namespace

Message::Message(const std::string& catalog_path) {
  if (!catalog_path.empty()) LoadCatalogFile(catalog_path);
}

Message Message::operator[](std::string_view id) const {
  Message entry;
  Catalog& catalog = TheCatalog();
  std::shared_lock lock(catalog.mutex);
  auto it = catalog.texts.find(id);
  if (it != catalog.texts.end()) {
    entry.text_ = it->second;
    return entry;
  }
  const Texts& built_in = BuiltInTexts();
  auto known = built_in.find(id);
  entry.text_ = known == built_in.end() ? std::string(id) : known->second;
  return entry;
}

Message& Message::operator<<(std::string_view arg) {
  text_ += ' ';
  text_ += arg;
  return *this;
}

void Message::ClearCatalog() {
  Catalog& catalog = TheCatalog();
  std::unique_lock lock(catalog.mutex);
  catalog.texts.clear();
}

bool Message::HasMessage(std::string_view id) {
  Catalog& catalog = TheCatalog();
  std::shared_lock lock(catalog.mutex);
  return catalog.texts.find(id) != catalog.texts.end();
}

bool LoadInstallationCatalog(const std::string& path) {
  if (path.empty()) return false;
  const FileReadResult read = TryLoadCatalogFile(path);
  if (read.ok()) return true;
  // The shipped texts are built in: the run goes on with them. A catalog
  // that is simply not there is the installation's choice, kept in the
  // log; one that is there but cannot be read is worth a look.
  const bool missing = read.status == FileReadResult::Status::kNotFound && read.error == ENOENT;
  CLogMsg log("Message::LoadInstallationCatalog", "", LogSeverity(missing ? 1 : 2));
  log << "the message catalog " + path + " cannot be read (" + read.Reason() + "); the built-in texts are used"
      << std::flush;
  return false;
}

bool MTMapFile::LoadMap(const std::string& path) {
  try {
    LoadCatalogFile(path);
    return true;
  } catch (const VRNError&) {
    return false;
  }
}

MTMapFile& SingleMapFileMT::Instance() {
  static MTMapFile map_file;
  return map_file;
}
