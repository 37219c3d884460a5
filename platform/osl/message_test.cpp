/*
 * Tests the process-wide message catalog and VRNError. Each catalog test clears the catalog first
 * and last, since loaded texts stay for the whole process and would otherwise leak into the next
 * test. The tests check that loaded texts win over the built-in ones, and that arguments are
 * appended after single blanks. They also check that an id no catalog holds comes back as itself,
 * and that an unreadable path throws from the constructor but only returns false from LoadMap.
 */
#include "platform/osl/message.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/osl/vrn_error.h"
#include "test_support/test_support.h"

TEST(Message, CatalogTextsWithArgumentsAndUnknownIds) {
  Message::ClearCatalog();
  // The process id in the file name keeps test processes that run at the same time from sharing
  // one file.
  std::string path = (std::filesystem::temp_directory_path() /
                      ("vrn_msg_" + std::to_string(getpid()) + ".msg")).string();
  // The comment lines, the empty line and the CRLF ending must all be skipped or stripped; a kept
  // '\r' would break the expected text.
  std::ofstream(path) << "# comment\n; other comment\n\n"
                         "ZTLQXS1233E ZTLQXS1233E No connection to\r\n"
                         "BASETYPE1 base type text\n";
  Message loaded(path);
  std::string text = Message("")["ZTLQXS1233E"] << "qx" << 42 << 'c';
  // Each argument gets one blank before it, so "qx", 42 and 'c' give " qx 42 c".
  EXPECT_EQ(text, "ZTLQXS1233E No connection to qx 42 c");
  EXPECT_EQ(Message("")["BASETYPE1"].Text(), "base type text");
  EXPECT_EQ((Message("")["ZTLQXS9999E"] << "a").Text(), "ZTLQXS9999E a");
  EXPECT_TRUE(Message::HasMessage("BASETYPE1"));
  EXPECT_THROW(Message("/no/such/general.msg"), VRNError);
  EXPECT_TRUE(SingleMapFileMT::Instance().LoadMap(path));
  EXPECT_FALSE(SingleMapFileMT::Instance().LoadMap("/no/such.msg"));
  std::filesystem::remove(path);
  Message::ClearCatalog();
}

TEST(Message, ShippedCatalogHasEveryId) {
  Message::ClearCatalog();
  Message catalog(std::string(VRN_SOURCE_ROOT) + "/resources/messages/general.msg");
  const char* ids[] = {
      "ZTLQXS0001E", "ZTLQXS0003E", "ZTLQXS0004E", "ZTLQXS1201E", "ZTLQXS1203E",
      "ZTLQXS1204E", "ZTLQXS1209E", "ZTLQXS1226E", "ZTLQXS1228E", "ZTLQXS1229E",
      "ZTLQXS1230E", "ZTLQXS1233E", "ZTLQXS1234E", "ZTLQXS1235E", "ZTLQXS1236E",
      "ZTLQXS1237E", "ZTLQXS1238E", "ZTLQXS1437E", "ZTLQXS2205E", "ZTLQXS2206E",
      "ZTLQXS2207E", "ZTLQXS2208E", "ZTLQXS2701E", "ZTLQXS2703E", "BASETYPE1"};
  for (const char* id : ids) {
    EXPECT_TRUE(Message::HasMessage(id)) << id;
    // Each id is read through the conversion to const std::string&, as callers use it.
    std::string text = Message("")[id];
    if (std::string(id) != "BASETYPE1") {
      // rfind(id, 0) == 0 means the text begins with its id; BASETYPE1's text does not, so it is
      // skipped.
      EXPECT_EQ(text.rfind(id, 0), 0u) << text;
    }
  }
  Message::ClearCatalog();
}

// Without a loaded catalog the shipped texts answer; a loaded catalog's
// text wins over them, and an id unknown to both is itself.
TEST(Message, ShippedTextsAnswerWhenNoCatalogHoldsTheId) {
  Message::ClearCatalog();
  EXPECT_EQ(Message("")["ZTLQXS2205E"].Text(),
            "ZTLQXS2205E The Quillex configuration could not be loaded from the configuration server.");
  EXPECT_EQ((Message("")["ZTLQXS1233E"] << "busy").Text(),
            "ZTLQXS1233E The configuration server reported an error: busy");
  // HasMessage looks only at loaded catalogs, so an id answered by the built-in texts is still
  // absent.
  EXPECT_FALSE(Message::HasMessage("ZTLQXS2205E"));
  EXPECT_EQ(Message("")["ZTLQXS9998E"].Text(), "ZTLQXS9998E");

  VrnTempDir dir;
  VrnWriteFile(dir.File("general.msg"), "ZTLQXS2205E ZTLQXS2205E Eigener Text\n");
  Message loaded(dir.File("general.msg"));
  EXPECT_EQ(Message("")["ZTLQXS2205E"].Text(), "ZTLQXS2205E Eigener Text");
  Message::ClearCatalog();
}

TEST(VRNError, CarriesItsPartsAndPrints) {
  try {
    VRN_THROW("boom", 99, 12);
  } catch (const VRNError& e) {
    EXPECT_EQ(e.What(), "boom");
    EXPECT_EQ(e.Code(), 99);
    EXPECT_EQ(e.Severity(), 12);
    // The place is named from the source tree's top, never with the
    // build machine's folders.
    EXPECT_EQ(e.Where().rfind("platform/osl/message_test.cpp:", 0), 0u) << e.Where();
    std::ostringstream out;
    out << e;
    // Streaming the error prints only its What() text, without the code, severity or place.
    EXPECT_EQ(out.str(), "boom");
  }
}
