// The Relaygate merge: after an extraction, the Relaygate configuration's
// ini is merged into the Quillex configuration's ini of the same pair and
// removed, so that the Quillex ini carries the "kvt", transformer and
// "relaygate" sections.
#include <set>

#include "build_tool/prepared_files.h"
#include "build_tool/vrn_build.h"
#include "platform/osl/file_search.h"
#include "platform/osl/file_system.h"
#include "platform/osl/log.h"
#include "platform/toolkit/path.h"

namespace {

// Function-local statics are built on first use, so they are ready even when called during static
// initialisation elsewhere.
const std::string& QuillexSchemaType() {
  static const std::string text = "qx";
  return text;
}
const std::string& QuillexText() {
  static const std::string text = "Quillex";
  return text;
}
const std::string& RelaygateText() {
  static const std::string text = "Relaygate";
  return text;
}
const std::string& RelaygateSchemaType() {
  static const std::string text = "relay_gate";
  return text;
}

// Only the first occurrence is replaced, and text without it is left as it is; "qx_main.ini" with
// "qx" to "relay_gate" becomes "relay_gate_main.ini".
void ReplaceFirst(std::string& text, const std::string& from, const std::string& to) {
  const size_t pos = text.find(from);
  if (pos != std::string::npos) text.replace(pos, from.size(), to);
}

// Counting prefix.size() characters from 0 makes a text shorter than the prefix compare unequal,
// so it gives false.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// The standalone form prepares the merge into its own file set and saves it at once, so the
// Quillex ini is written before the Relaygate ini is removed.
void VRNBuild::MergeRGAndQuillexIniFiles(const std::string& directory) {
  VRNPreparedFiles files;
  MergeRGAndQuillexIniFiles(directory, files);
  files.Save(directory);
}

void VRNBuild::MergeRGAndQuillexIniFiles(const std::string& directory, VRNPreparedFiles& files) {
  CLogMsg log("VRNBuild::MergeRGAndQuillexIniFiles", "", LogSeverity(1));
  log << "Merging '" + RelaygateText() + "' INI files with '" + QuillexText() +
             "' INI files at '" + directory + "'"
      << std::flush;
  // The Quillex inis of the folder as it will be: those this run prepared
  // and those already there, in byte order of their names.
  const std::string pattern = QuillexSchemaType() + "_" + "*.ini";
  // A std::set merges a name that is both prepared and on disk into one entry.
  std::set<std::string> names;
  for (const std::string& name : files.Names()) {
    if (MatchFileNamePattern(pattern, name)) names.insert(name);
  }
  std::string found;
  // A non-empty handle means found holds the first match; the loop ends when FindNextFileA reports
  // no further file.
  for (OslFindHandle search = FindFirstFileA(directory, pattern, found); !search.empty();) {
    names.insert(found);
    if (!FindNextFileA(search, found)) break;
  }
  // A file of the folder counts unless this run prepares its own text.
  auto on_disk = [&](const std::string& name) {
    const std::string path = os_path(directory).cd(name).str();
    return Osl_File_System::exists(path) && !IsDir(path);
  };
  // Prepared text wins over the disk copy, so the merge works on this run's version of each ini.
  auto load = [&](Ini& ini, const std::string& name) {
    if (const std::string* text = files.Find(name)) {
      ini.LoadFromText(*text);
    } else {
      ini.Load(os_path(directory).cd(name).str(), false);
    }
  };

  for (const std::string& file : names) {
    const std::string quillex_path = os_path(directory).cd(file).str();
    log << "'" + QuillexText() + "' configuration was found: '" + quillex_path + "'" << std::flush;
    std::string relaygate_file = file;
    // The schema type is replaced first, then the display name: "qx_main.ini" gives
    // "relay_gate_main.ini", and the second call finds no "Quillex" and changes nothing.
    ReplaceFirst(relaygate_file, QuillexSchemaType(), RelaygateSchemaType());
    ReplaceFirst(relaygate_file, QuillexText(), RelaygateText());
    // The partner is looked up by its exact name: a name that holds "*"
    // or "?" must not pair with other files.
    if (relaygate_file == file) continue;
    const bool relaygate_prepared = files.Find(relaygate_file) != nullptr;
    const bool relaygate_on_disk = on_disk(relaygate_file);
    // A partner that is dropped counts as not prepared, because Find returns nullptr for it; a
    // folder of that name counts as not on disk.
    if (!relaygate_prepared && !relaygate_on_disk) continue;
    const std::string relaygate_path = os_path(directory).cd(relaygate_file).str();
    log << "'" + RelaygateText() + "' configuration was found: '" + relaygate_path + "'"
        << std::flush;
    Ini quillex("", true);
    Ini relaygate("", true);
    log << "Loading '" + quillex_path + "'" << std::flush;
    // This is read before Set below, so a file that was only on disk is not turned into an
    // owner-only file.
    const bool quillex_prepared = files.Find(file) != nullptr;
    load(quillex, file);
    log << "Loading '" + relaygate_path + "'" << std::flush;
    load(relaygate, relaygate_file);
    log << "Merging '" + relaygate_path + "' with '" + quillex_path + "'" << std::flush;
    CopyRGSectionsToQuillexIni(quillex, relaygate);
    log << "Writing the modified INI to '" + quillex_path + "'" << std::flush;
    // An ini of this run stays owner-only; one that was there keeps its
    // permissions.
    files.Set(file, quillex.ToText(), quillex_prepared);
    log << "Removing '" + relaygate_path + "'" << std::flush;
    // Drop stops a prepared partner from being saved; a copy on disk is deleted only after Save
    // has written the merged Quillex ini.
    files.Drop(relaygate_file);
    if (relaygate_on_disk) files.RemoveAfterSaving(relaygate_file);
  }
}

void VRNBuild::CopyRGSectionsToQuillexIni(Ini& quillex, const Ini& relaygate) {
  CLogMsg log("VRNBuild::CopyRGSectionsToQuillexIni", "", LogSeverity(1));
  log << "Copying '" + RelaygateText() + "' INI sections to '" + QuillexText() + "' INI"
      << std::flush;
  // Only the "relaygate" group uses this list; its "__attributes__" value is still appended to the
  // attribute list below.
  const std::set<std::string> skipped = {"helpid", "itemtype", "properties", "__attributes__",
                                         "sticky"};
  const std::set<std::string> transformers = {
      "transformers/Afp_D_2_HTML_D", "transformers/Afp_D_2_Pdf_D",  "transformers/Afp_P_2_HTML_P",
      "transformers/Afp_P_2_Pdf_D",  "transformers/Pcl_D_2_HTML_D", "transformers/Pcl_D_2_Pdf_D",
      "transformers/Pcl_P_2_HTML_P", "transformers/Pcl_P_2_Pdf_D",  "transformers/Ps_D_2_HTML_D",
      "transformers/Ps_D_2_Pdf_D",   "transformers/Ps_P_2_HTML_P",  "transformers/Ps_P_2_Pdf_D",
      "transformers/Tif_D_2_Pdf_D",  "transformers/Txt_P_2_Pdf_D",  "transformers/Txt_P_2_Xls_D",
      "transformers/Xml_D_2_HTML_D", "transformers/Xrx_D_2_HTML_D", "transformers/Xrx_D_2_Pdf_D",
      "transformers/Xrx_P_2_HTML_P", "transformers/Xrx_P_2_Pdf_D"};
  static const char* const kPrograms[] = {"ztl-vrn-pyx-transformer-engine",
                                          "ztl-vrn-rg-shell-transformer", "ztl-vrn-excelconverter"};
  // No prefix is a prefix of another, so each group is copied at most once, grouped in the order
  // kvt, transformer, relaygate; "transformers/..." groups match "transformer".
  static const char* const kPrefixes[] = {"kvt", "transformer", "relaygate"};

  // The list starts from the Quillex value; with "a" there and "b" in the Relaygate group it
  // becomes "a,b", and with nothing there it becomes ",b".
  std::string attributes = quillex.GetKeyValue("relaygate", "__attributes__", "", true);
  const std::vector<std::string> groups = relaygate.GetGroupNames();
  for (const char* prefix : kPrefixes) {
    for (const std::string& group : groups) {
      if (!StartsWith(group, prefix)) continue;
      log << "Copying '" + RelaygateText() + "' INI section '" + group + "' to '" + QuillexText() +
                 "' INI"
          << std::flush;
      const IniKeyMap* keys = relaygate.GetGroupProperty(group);
      if (!keys) continue;
      // The "relaygate" group is merged key by key into the Quillex group of that name instead of
      // being inserted as a new group.
      if (group == "relaygate") {
        for (const auto& [key, value] : *keys) {
          if (!skipped.count(key)) quillex.SetKeyValue(group, key, value);
          if (key == "__attributes__") attributes += "," + value;
        }
        continue;
      }
      quillex.InsertNewGroup(group);
      const bool transformer = transformers.count(group) > 0;
      for (const auto& [key, value] : *keys) {
        bool emptied = false;
        // In the listed transformer groups, a program value holding any of these program names is
        // written as empty, so "/bin/ztl-vrn-excelconverter -x" becomes "".
        if (transformer && key == "program") {
          for (const char* program : kPrograms) {
            if (value.find(program) != std::string::npos) {
              emptied = true;
              break;
            }
          }
        }
        quillex.SetKeyValue(group, key, emptied ? std::string() : value);
      }
    }
  }
  log << "Adding '" + RelaygateText() + "' attributes '" + attributes + "' names to '" +
             QuillexText() + "' - 'relaygate' section"
      << std::flush;
  // This is written after the loops because the "relaygate" group skips "__attributes__", so the
  // accumulated list is set only here.
  quillex.SetKeyValue("relaygate", "__attributes__", attributes);
  log << "Adding '" + RelaygateText() + "' - '" + ",transformer,kvt,transformers" +
             "' sections references to '" + QuillexText() + "' root section"
      << std::flush;
  std::string update = quillex.GetKeyValue("root", "update", "", true);
  // The suffix is appended to whatever is there, so an empty "update" becomes
  // ",transformer,kvt,transformers".
  update += ",transformer,kvt,transformers";
  quillex.SetKeyValue("root", "update", update);
}
