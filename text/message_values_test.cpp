/*
 * Tests catalog rendering and copying of CMessageWithArgs, the exact-"1" rule of the error
 * switches, the record text the toolkit error loggers write, and the critical section lock. The
 * Catalog fixture loads the message catalog from the source tree before each test and clears it
 * afterwards, so expected strings can be built from the catalog text of an id. Each logging test
 * records only what is logged while its LogCapture exists.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "platform/osl/log_capture.h"
#include "platform/osl/message.h"
#include "text/critical_section_lock.h"
#include "text/error_switches.h"
#include "text/message_with_args.h"
#include "text/toolkit_error_log.h"

namespace {

class Catalog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing first keeps entries from an earlier test out; the Message built from the file path
    // is dropped at once, and only its loading of the catalog matters here.
    Message::ClearCatalog();
    Message(std::string(VRN_SOURCE_ROOT) + "/resources/messages/general.msg");
  }
  void TearDown() override { Message::ClearCatalog(); }
  // The catalog text of an id with no arguments, which every expected string below extends.
  static std::string Base(const char* id) { return Message("")[id].Text(); }
};

TEST_F(Catalog, MessageWithArgsRendersItsArgumentsOnly) {
  const std::string base = Base("ZTLQXS1233E");
  ASSERT_EQ(base.rfind("ZTLQXS1233E ", 0), 0u);  // the catalog is loaded
  struct Case {
    CMessageWithArgs value;
    std::string expected;
  } cases[] = {
      {CMessageWithArgs("ZTLQXS1233E"), base},
      {CMessageWithArgs("ZTLQXS1233E", "a"), base + " a"},
      {CMessageWithArgs("ZTLQXS1233E", "a", "b"), base + " a b"},
      {CMessageWithArgs("ZTLQXS1233E", "a", "b", "c"), base + " a b c"},
      {CMessageWithArgs("ZTLQXS1233E", "a", "b", "c", "d"), base + " a b c d"},
      {CMessageWithArgs("ZTLQXS1233E", "a", "b", "c", "d", "e"), base + " a b c d e"},
      {CMessageWithArgs("ZTLQXS1233E", "a", "b", "c", "d", 42), base + " a b c d 42"},
      {CMessageWithArgs("ZTLQXS1233E", "a", "b", "c", "d", -7), base + " a b c d -7"},
      {CMessageWithArgs("ZTLQXS9999E", "x"), "ZTLQXS9999E x"},  // unknown id
  };
  // Each argument follows the base text after one space, and the number prints in decimal; an id
  // missing from the catalog renders as the id itself, so its arguments still show.
  for (const auto& c : cases) EXPECT_EQ(c.value.GetText(), c.expected);
  CMessageWithArgs two("ZTLQXS1233E", "a1", "a2");
  // The number form is the only one that sets HasNumber; Count counts texts only.
  EXPECT_EQ(two.Count(), 2);
  EXPECT_FALSE(two.HasNumber());
}

TEST_F(Catalog, CopiesRenderTheSameText) {
  CMessageWithArgs two("ZTLQXS1201E", "path", "more");
  CMessageWithArgs copy(two);
  EXPECT_EQ(copy.GetText(), two.GetText());
  EXPECT_EQ(copy.Count(), 2);
  EXPECT_STREQ(copy.Id(), "ZTLQXS1201E");

  CMessageWithArgs target("ZTLQXS1233E", "1", "2", "3", "4", 5);
  target = two;  // the old third and fourth texts and the number are gone
  EXPECT_EQ(target.GetText(), two.GetText());
  EXPECT_FALSE(target.HasNumber());
  // The slot is empty because assignment clears all five texts before copying the two that the
  // source holds.
  EXPECT_EQ(target.Argument(2), "");
  CMessageWithArgs& self = target;
  // Self-assignment must leave the value unchanged rather than clear its own texts first.
  target = self;
  EXPECT_EQ(target.GetText(), two.GetText());
}

// Each switch is tried against eight values, of which only "1" turns it on.
TEST(ErrorSwitches, OnlyExactlyOneIsTrue) {
  struct Switch {
    const char* name;
    bool (*read)();
  } switches[] = {{"QX_IGN_FATAL", IgnoreFatalErrors},
                  {"QX_IGN_OS", IgnoreOsErrors},
                  {"QX_INF_ERR", InfoErrorsEnabled}};
  struct Case {
    const char* value;  // nullptr: unset
    bool on;
  } cases[] = {{"1", true},   {"yes", false}, {"", false},  {nullptr, false},
               {"01", false}, {"1 ", false},  {"true", false}, {"0", false}};
  for (const auto& s : switches) {
    for (const auto& c : cases) {
      if (c.value) ::setenv(s.name, c.value, 1); else ::unsetenv(s.name);
      EXPECT_EQ(s.read(), c.on) << s.name << "=" << (c.value ? c.value : "(unset)");
    }
    ::unsetenv(s.name);
  }
}

TEST_F(Catalog, NetworkToolkitErrorLogsOneRecordWithArgumentsInOrder) {
  // errno is set before the error is built; the record must still show ECONNREFUSED after errno is
  // reset.
  errno = ECONNREFUSED;
  os_network_toolkit_error error(os_connection_refused, 111, "connect failed");
  errno = 0;  // later calls change errno; the record keeps the captured one
  LogCapture capture;
  LogNetworkToolkitError(error, 3, "CQxLink::Connect");
  auto records = capture.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].severity, 3);
  EXPECT_EQ(records[0].source, "CQxLink::Connect");
  // The fields are the catalog base, the toolkit name, the numeric code, its description, its
  // symbol, the second constructor value, the text and the captured errno, separated by single
  // spaces.
  EXPECT_EQ(records[0].text,
            Base("ZTLQXS0004E") + " Network Toolkit " + std::to_string(os_connection_refused) +
                " " + os_network_toolkit_error::description(os_connection_refused) + " " +
                os_network_toolkit_error::symbol(os_connection_refused) + " 111 connect failed " +
                std::to_string(ECONNREFUSED));
}

TEST_F(Catalog, EveryEntryPointNamesItsToolkit) {
  errno = EACCES;
  os_file_toolkit_error file(os_access_denied, 13, "open");
  os_thread_toolkit_error thread(os_timeout, 0, "wait");
  os_time_toolkit_error other(os_invalid_argument, 0, "odd");
  std::runtime_error plain("boom");
  LogCapture capture;
  // The errno value changes after the toolkit errors are built, so the plain exception's record,
  // which ends in ENOENT, shows the errno current at logging, while toolkit errors keep EACCES.
  errno = ENOENT;
  LogFileToolkitError(file, 2, "S");
  LogThreadToolkitError(thread, 3, "S");
  LogFileToolkitErrorAs(file, "Store Toolkit", 3, "S");
  LogUnknownToolkitError(other, 3, "S");
  LogGeneralException(plain, 3, "S");
  LogGeneralException(file, 3, "S");
  auto r = capture.Records();
  ASSERT_EQ(r.size(), 6u);
  const std::string base = Base("ZTLQXS0004E");
  EXPECT_EQ(r[0].text, base + " File Toolkit 2 access was denied OS_ACCESS_DENIED 13 open " +
                           std::to_string(EACCES));
  EXPECT_EQ(r[0].severity, 2);
  EXPECT_EQ(r[1].text.find(base + " Thread Toolkit 5 "), 0u);
  // The variant ending in "As" writes the given label where the toolkit name would go.
  EXPECT_EQ(r[2].text.find(base + " Store Toolkit 2 "), 0u);
  // The unknown toolkit and general exceptions log code 0 with an empty description and symbol,
  // hence three spaces, and then 0 where the file error held 13.
  EXPECT_EQ(r[3].text, base + " Unknown Toolkit 0  " + " 0 odd " + std::to_string(EACCES));
  EXPECT_EQ(r[4].text, base + " General Exception 0  " + " 0 boom " + std::to_string(ENOENT));
  EXPECT_EQ(r[5].text, base + " General Exception 0  " + " 0 open " + std::to_string(EACCES));
}

TEST(CriticalSectionLock, HoldsForItsScopeAndReleasesOnThrow) {
  os_critical_section section(false);
  int order = 0;
  std::thread other;
  {
    CCriticalSectionLock lock(section);
    // The other thread blocks on the held section; it writes 2 only if the main thread had already
    // written 1, and -1 otherwise.
    other = std::thread([&] {
      CCriticalSectionLock inner(section);
      order = order == 1 ? 2 : -1;
    });
    // The pause gives the other thread time to reach the lock, so a result of 2 shows that it
    // waited for the scope to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    order = 1;  // the other thread is still waiting
  }
  other.join();
  EXPECT_EQ(order, 2);

  try {
    // The pointer constructor is used here so that its unlock on an exception is tested as well.
    CCriticalSectionLock lock(&section);
    throw std::runtime_error("leave");
  } catch (const std::runtime_error&) {
  }
  std::thread after([&] { CCriticalSectionLock again(section); });
  after.join();  // would hang if the throw had left it locked
}

}  // namespace
