/*
 * Builds a throwaway installation inside a VrnTempDir and runs the real programs against it. The
 * constructor copies the example connection file and message catalog, makes the config folder,
 * then creates and seeds the store with vrn-cs before exporting the environment. Init, Cs and
 * StoreDump each run one program to completion through VrnRun; Init first deletes the log, so
 * LogText and LogCount see only that run's records. VrnSpawn, VrnReadLine, VrnWait and
 * VrnKillAndWait drive a long-running child whose standard output is a pipe. Each spawn needs a
 * later VrnWait or VrnKillAndWait to reap the child and close the pipe.
 */
#include "initialization/e2e/init_e2e_support.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

std::string ExampleQxInit() {
  return std::string(VRN_SOURCE_ROOT) + "/examples/installation/qxinit.ini";
}

std::string ExampleSeed() { return std::string(VRN_SOURCE_ROOT) + "/examples/installation/seed.cs"; }

InitInstallation::InitInstallation(const std::string& seed) {
  const std::string example = std::string(VRN_SOURCE_ROOT) + "/examples/installation";
  fs::copy_file(example + "/connections.ini", File("connections.ini"));
  fs::create_directories(File("approot/messages"));
  fs::create_directories(ConfigDir());
  fs::copy_file(example + "/approot/messages/general.msg", File("approot/messages/general.msg"));
  // The store must exist before it is loaded; an empty `seed` loads the example seed.
  VrnRunResult made = Cs({"init", Store()});
  if (made.exit_code != 0) throw std::runtime_error("vrn-cs init: " + made.err);
  VrnRunResult loaded = Cs({"load", Store(), seed.empty() ? ExampleSeed() : seed});
  if (loaded.exit_code != 0) throw std::runtime_error("vrn-cs load: " + loaded.err);
  // The environment is set last, so a test can run a program right after construction.
  UseEnvironment();
}

// setenv with overwrite 1 changes the whole test process and every child started after it, so each
// installation sets it again before its runs.
void InitInstallation::UseEnvironment() const {
  setenv("VRN_CONNECTION_FILE", File("connections.ini").c_str(), 1);
  setenv("VRN_LOG_FILE", LogPath().c_str(), 1);
}

VrnRunResult InitInstallation::Init(const std::vector<std::string>& args) {
  UseEnvironment();
  std::error_code ignored;
  // The error_code overload makes a missing log a no-op instead of an exception, and the fresh log
  // keeps counts to this run alone.
  fs::remove(LogPath(), ignored);
  return VrnRun(VRN_INIT_PROGRAM, args);
}

VrnRunResult InitInstallation::Cs(const std::vector<std::string>& args) {
  return VrnRun(VRN_CS_PROGRAM, args);
}

std::string InitInstallation::StoreDump(const std::string& key_path) {
  std::vector<std::string> args = {"dump", Store()};
  // For example, "qx-private-data/qx" becomes "/ZTL_Software/vrnkel/Config/qx-private-data/qx".
  if (!key_path.empty()) args.push_back("/ZTL_Software/vrnkel/Config/" + key_path);
  VrnRunResult dump = Cs(args);
  // Throwing keeps a failed dump from being compared as if it were empty text.
  if (dump.exit_code != 0) throw std::runtime_error("vrn-cs dump: " + dump.err);
  return dump.out;
}

std::string InitInstallation::LogText() const { return VrnReadFile(LogPath()); }

// Counts matching lines, not occurrences: a line holding the text twice counts once.
int InitInstallation::LogCount(const std::string& text) const {
  std::istringstream lines(LogText());
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    if (line.find(text) != std::string::npos) ++count;
  }
  return count;
}

void InitInstallation::InstallQxInit(const std::string& source) {
  // overwrite_existing replaces a file that csload or a test wrote earlier.
  fs::copy_file(source.empty() ? ExampleQxInit() : source, QxInitPath(),
                fs::copy_options::overwrite_existing);
}

std::string MakeLargeQxInit(int records, int attributes) {
  std::ostringstream out;
  out << VrnReadFile(ExampleQxInit());
  const std::string separator = ";" + std::string(66, '-');
  out << separator << "\n;\tmetadata for bulk items.\n" << separator << "\n\n[bulk]\n"
      << "path = User.Bulk\nrecordtype = metadata\nattrno = " << attributes << "\n";
  for (int a = 1; a <= attributes; ++a) {
    // Odd attribute numbers are Int and even ones String, so 50 attributes give 25 of each.
    out << "name" << a << " = Setting" << a << "\ntype" << a << " = " << (a % 2 ? "Int" : "String")
        << "\n";
  }
  out << separator << "\n" << separator << "\n";
  for (int r = 0; r < records; ++r) {
    out << "\n[record" << r << "]\nrecordtype = bulk\n";
    for (int a = 1; a <= attributes; ++a) {
      out << "setting" << a << " = ";
      // Record 3 gets "setting5 = 3005" for attribute 5 and "setting4 = text-3-4" for attribute 4.
      if (a % 2) {
        out << (r * 1000 + a);
      } else {
        out << "text-" << r << "-" << a;
      }
      out << "\n";
    }
  }
  return out.str();
}

VrnChild VrnSpawn(const std::string& program, const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only standard output goes to the pipe; standard error stays the test's own.
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // execvp searches PATH, so names such as "python3" and "sqlite3" resolve; argv[0] is the
    // program name.
    execvp(program.c_str(), argv.data());
    // _exit skips the forked copy's atexit handlers and stdio buffers; 127 marks a failed exec.
    _exit(127);
  }
  // The parent must drop the write end, or a read would never see end of file after the child
  // exits.
  close(fds[1]);
  VrnChild child;
  child.pid = pid;
  child.out_fd = fds[0];
  return child;
}

std::string VrnReadLine(VrnChild& child) {
  std::string line;
  char c;
  // Reads one byte at a time, so nothing past the newline is consumed; end of file, an error and
  // an empty line all return "".
  while (read(child.out_fd, &c, 1) == 1) {
    if (c == '\n') break;
    line.push_back(c);
  }
  return line;
}

int VrnWait(VrnChild& child) {
  int status = 0;
  // pid and out_fd are reset afterwards, so a second call returns 0 and does nothing.
  if (child.pid > 0) waitpid(child.pid, &status, 0);
  if (child.out_fd >= 0) close(child.out_fd);
  child.pid = -1;
  child.out_fd = -1;
  return status;
}

int VrnKillAndWait(VrnChild& child, int signal_number) {
  // The signal is sent only while the child is unreaped; the returned status is suitable for
  // WIFSIGNALED.
  if (child.pid > 0) kill(child.pid, signal_number);
  return VrnWait(child);
}
