// vrn-cs: creates, seeds and inspects a configuration store.
//
//   vrn-cs init STORE            a new store with its root keys
//   vrn-cs load STORE FILE...    all files in one transaction
//   vrn-cs dump STORE [KEYPATH]  the text form, depth first in store order
//   vrn-cs rm STORE KEYPATH      a key with everything below it
//
// "--help", "-h" or "help" prints the usage on standard output (exit 0).
// Exit code 0 on success, 1 on an error (one line on standard error), 2 on
// a usage error (an unknown command is named, then the usage on standard
// error).
#include <iostream>
#include <string>
#include <vector>

#include "platform/osl/standard_output.h"
#include "platform/osl/vrn_error.h"
#include "platform/rb/connection.h"
#include "platform/rb/key_path.h"
#include "platform/rb/store.h"
#include "platform/rb/cs_text.h"

namespace {

constexpr int kExitUsage = 2;

void WriteUsage(std::ostream& out) {
  out << "usage: vrn-cs init STORE\n"
         "       vrn-cs load STORE FILE...\n"
         "       vrn-cs dump STORE [KEYPATH]\n"
         "       vrn-cs rm STORE KEYPATH\n"
         "KEYPATH: names below the root joined with \"/\" (component-info/qx1),\n"
         "or a full key path (/ZTL_Software/vrnkel/Config/component-info/qx1).\n";
}

// A usage error: what is wrong (when there is something to say), then the
// usage, on standard error.
int UsageError(const std::string& problem) {
  if (!problem.empty()) std::cerr << "vrn-cs: " << problem << "\n";
  WriteUsage(std::cerr);
  return kExitUsage;
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "help"; }

// The operands a command takes, for the usage error of a wrong count.
bool TakesOperands(const std::string& command, size_t operands) {
  if (command == "init") return operands == 1;
  if (command == "load") return operands >= 2;
  if (command == "dump") return operands == 1 || operands == 2;
  if (command == "rm") return operands == 2;
  return false;
}

int Load(const std::string& path, const std::vector<std::string>& files) {
  auto store = VRNRBStore::Open(path);
  VRNRBTransaction load(*store, VRNRBTransaction::Kind::kWrite);
  VRNCSLoader loader(*store);
  for (const std::string& file : files) loader.LoadFile(file);
  load.Commit();
  return 0;
}

int Dump(const std::string& path, const std::string& key_path) {
  auto store = VRNRBStore::Open(path);
  std::vector<std::string> names = VRNRBSplitKeyPath(key_path, nullptr);
  VRNCSDump(*store, names, std::cout, std::cerr);
  std::cout.flush();
  if (!std::cout) VRN_THROW("cannot write the dump to standard output", 0, 12);
  return 0;
}

int Remove(const std::string& path, const std::string& key_path) {
  auto store = VRNRBStore::Open(path);
  std::vector<std::string> names = VRNRBSplitKeyPath(key_path, nullptr);
  if (names.empty()) VRN_THROW("rm needs the path of a key", 0, 12);
  int64_t id = VRNCSFind(*store, names);
  if (id == 0) VRN_THROW("no key " + VRNRBJoinRelativePath(names) + " in " + path, 0, 12);
  if (names.size() == 1) {
    VRN_THROW("refusing to remove the root key " + names[0] + " (the store needs it)", 0, 12);
  }
  VRNRBTransaction remove(*store, VRNRBTransaction::Kind::kWrite);
  store->DeleteSubtree(id);
  remove.Commit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return UsageError("");
  const std::string& command = args[0];
  if (IsHelp(command)) {
    WriteUsage(std::cout);
    if (StandardOutputWritten()) return 0;
    SayStandardOutputFailed();
    return 1;
  }
  if (command != "init" && command != "load" && command != "dump" && command != "rm") {
    return UsageError("unknown command " + command);
  }
  if (!TakesOperands(command, args.size() - 1)) return UsageError("wrong number of operands for " + command);
  const std::string& store = args[1];
  try {
    if (command == "init") {
      VRNRBStore::Create(store);
      return 0;
    }
    if (command == "load") return Load(store, std::vector<std::string>(args.begin() + 2, args.end()));
    if (command == "dump") return Dump(store, args.size() == 3 ? args[2] : "");
    return Remove(store, args[2]);
  } catch (const VRNError& error) {
    std::cerr << "vrn-cs: " << error.What() << "\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "vrn-cs: " << error.what() << "\n";
    return 1;
  }
}
