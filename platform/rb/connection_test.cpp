/*
 * Tests transactions on a real store file. The store tool runs in separate processes (dump, load)
 * to show what other processes see while a transaction is open and after it ends. The tests cover
 * rollback when the last copy is released, commit visibility, a second writer that waits on the
 * lock, savepoints that undo a failed call, and transaction misuse that must throw.
 */
#include "platform/rb/connection.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/rb/configuration.h"
#include "platform/rb/key.h"
#include "platform/rb/rb_error.h"
#include "platform/rb/test_support.h"

namespace {

class ConnectionTest : public ::testing::Test {
 protected:
  // Runs the tool as another process, so its output holds only committed state.
  std::string Dump() {
    VrnRunResult result = VrnRun(VRN_CS_PROGRAM, {"dump", path_, "repository"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result.out;
  }
  VrnTempDir dir_;
  std::string path_ = dir_.File("store.db");
};

}  // namespace

TEST_F(ConnectionTest, WritesOfAnUncommittedTransactionVanishWithTheLastCopy) {
  {
    VRNConnection connection = VrnMakeStore(path_);
    // No transaction is open, so this write commits by itself and "before" holds 1 on disk.
    VRNRBRootKey("repository", connection).CreateSubkey("before").SetValue("v", VRNRBValue(1));
  }
  try {
    VRNConnection connection = VRNConnection::OpenStore(path_);
    connection.BeginTransaction();
    // Writes through the copy join the same open transaction.
    VRNConnection copy = connection;  // shares the session and its transaction
    VRNRBKey key = VRNRBRootKey("repository", copy).CreateSubkey("during");
    key.SetValue("written", VRNRBValue("inside"));
    VRNRBRootKey("repository", copy).GetSubkey("before").SetValue("v", VRNRBValue(2));
    EXPECT_TRUE(connection.InTransaction());

    // Another process sees the state before the transaction.
    std::string seen = Dump();
    EXPECT_EQ(seen.find("during"), std::string::npos) << seen;
    EXPECT_NE(seen.find("v:d = 1"), std::string::npos) << seen;
    // Unwinding releases key, copy and connection; releasing the last copy rolls the open
    // transaction back.
    throw std::runtime_error("the writes end here");
  } catch (const std::runtime_error&) {
  }
  VRNConnection reopened = VRNConnection::OpenStore(path_);
  VRNRBRootKey root("repository", reopened);
  EXPECT_FALSE(root.HasSubkey("during"));
  EXPECT_EQ(root.GetSubkey("before").GetValue("v"), VRNRBValue(1));
  EXPECT_EQ(Dump().find("during"), std::string::npos);
}

TEST_F(ConnectionTest, CommitMakesTheWritesVisibleToOtherProcesses) {
  VRNConnection connection = VrnMakeStore(path_);
  connection.BeginTransaction();
  VRNRBRootKey("repository", connection).CreateSubkey("r1").SetValue("host", VRNRBValue("a"));
  EXPECT_EQ(Dump().find("r1"), std::string::npos);
  connection.Commit();
  EXPECT_FALSE(connection.InTransaction());
  // Visible to the other process only after Commit.
  EXPECT_NE(Dump().find("[repository/r1]\nhost = a\n"), std::string::npos);

  // Outside a transaction every call commits on its own.
  VRNRBRootKey("repository", connection).GetSubkey("r1").SetValue("port", VRNRBValue(515));
  // Outside a transaction the single write is visible at once.
  EXPECT_NE(Dump().find("port:d = 515"), std::string::npos);
}

TEST_F(ConnectionTest, AnotherWriterWaitsForTheTransactionAndThenSucceeds) {
  VRNConnection connection = VrnMakeStore(path_);
  std::string seed = dir_.File("seed.cs");
  VrnWriteFile(seed, "[repository/from-child]\nx = 1\n");
  connection.BeginTransaction();
  VRNRBRootKey("repository", connection).CreateSubkey("from-parent");

  // The child runs the tool's load, which has to write while the parent holds the transaction.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl(VRN_CS_PROGRAM, VRN_CS_PROGRAM, "load", path_.c_str(), seed.c_str(), (char*)nullptr);
    // Reached only if execl fails; the nonzero status then fails the checks below.
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  int status = 0;
  // After 400 ms the child is still running, because it is blocked on the parent's write lock.
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the other writer must wait for the commit";
  // Commit releases the lock, and the waiting load then finishes with exit code 0.
  connection.Commit();
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string seen = Dump();
  EXPECT_NE(seen.find("[repository/from-parent]"), std::string::npos) << seen;
  EXPECT_NE(seen.find("[repository/from-child]"), std::string::npos) << seen;
}

TEST_F(ConnectionTest, AFailedCallInsideATransactionLeavesNothingBehind) {
  VRNConnection connection = VrnMakeStore(path_);
  connection.BeginTransaction();
  VRNRB_Configurations configurations(connection);
  // Creating the configuration makes its schema-type key first; the empty
  // name then fails, and the call's savepoint takes the type key back.
  EXPECT_THROW(configurations.CreateConfiguration(VRNRB_ConfigurationData("newtype", "")),
               VRNRBexception);
  // The failed call left the transaction open and usable for further writes.
  VRNRBRootKey("repository", connection).CreateSubkey("kept");
  connection.Commit();

  VRNConnection reopened = VRNConnection::OpenStore(path_);
  EXPECT_FALSE(VRNRBRootKey("configurations", reopened).HasSubkey("newtype"));
  EXPECT_TRUE(VRNRBRootKey("repository", reopened).HasSubkey("kept"));
}

TEST_F(ConnectionTest, TransactionMisuseThrows) {
  VRNConnection connection = VrnMakeStore(path_);
  EXPECT_EQ(connection.GetConnectionType(), 0);
  EXPECT_EQ(VRNConnection::OpenStore(path_, 3).GetConnectionType(), 3);
  EXPECT_THROW(connection.Commit(), VRNRBexception);
  connection.BeginTransaction();
  VRNConnection copy(7);
  // Assignment replaces the copy's type and store, so copy now shares connection's open
  // transaction.
  copy = connection;
  EXPECT_THROW(copy.BeginTransaction(), VRNRBexception) << "the copy shares the open transaction";
  // Committing through the copy ends the shared transaction, so the second Commit finds none open
  // and throws.
  copy.Commit();
  EXPECT_THROW(connection.Commit(), VRNRBexception);

  VRNConnection unconnected;
  EXPECT_FALSE(unconnected.IsConnected());
  // An unconnected connection throws on BeginTransaction because Store() has no session to reach.
  EXPECT_THROW(unconnected.BeginTransaction(), VRNRBexception);
}
