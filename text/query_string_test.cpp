/*
 * Tests the parameter map and list parsers, named lookups and the error records they write,
 * multipart body parsing, and BuildQueryString with and without masking. Map results are compared
 * as vectors of pairs in the map's own name order. Tests that encrypt use KeyFile, which writes a
 * key into a temporary directory and points VRN_CRYPT_KEY_FILE at it for the object's lifetime.
 * Decrypt then turns each masked value back into clear text.
 */
#include "text/query_string.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/osl/log_capture.h"
#include "platform/osl/message.h"
#include "test_support/test_support.h"
#include "text/string_crypt.h"

namespace {

// Copies the map in its sorted name order, so a whole parse result can be compared with one
// EXPECT_EQ.
std::vector<std::pair<std::string, std::string>> Pairs(const CQueryString& q) {
  return {q.begin(), q.end()};
}

class KeyFile {
 public:
  KeyFile() {
    std::string key = dir_.File("crypt.key");
    // chmod to 0600 follows, because the crypt tests show a key file readable by others (0644) is
    // refused.
    std::ofstream(key) << "0011223344556677";
    ::chmod(key.c_str(), 0600);
    ::setenv("VRN_CRYPT_KEY_FILE", key.c_str(), 1);
  }
  // Removes the variable again so the key path does not carry over into later tests.
  ~KeyFile() { ::unsetenv("VRN_CRYPT_KEY_FILE"); }

 private:
  VrnTempDir dir_;
};

// Expects base64 input; on failure the test is marked failed with the input shown, and the
// returned text is whatever DecryptString left in out.
std::string Decrypt(const std::string& b64) {
  std::string out;
  EXPECT_TRUE(DecryptString(b64, out, true)) << b64;
  return out;
}

using P = std::pair<std::string, std::string>;

}  // namespace

// Rows show the parse rules: a later duplicate wins in the map, a piece without '=' is dropped,
// and only the first '=' splits a piece ("x==y" gives value "=y"). Names keep their case and sort
// bytewise (upper before lower), "%FF" and "%FE" decode to '&' and '#', '+' becomes a blank, and
// empty pieces vanish while an empty name stays.
TEST(QueryString, ParsingTable) {
  struct Row {
    const char* text;
    std::vector<P> map;
  } rows[] = {
      {"a=1&b=2&a=3", {{"a", "3"}, {"b", "2"}}},
      {"flag&x==y", {{"x", "=y"}}},
      {"Names=Value&NAMES=Other", {{"NAMES", "Other"}, {"Names", "Value"}}},
      {"A%FFB=x%FEy", {{"A&B", "x#y"}}},
      {"a+b=c+d", {{"a b", "c d"}}},
      {"", {}},
      {"&&=v&", {{"", "v"}}},
  };
  for (const auto& r : rows) EXPECT_EQ(Pairs(ParseQueryString(r.text)), r.map) << r.text;
  // Lower-casing merges "Names" and "NAMES" into one entry, and the later value "Other" wins.
  EXPECT_EQ(Pairs(ParseQueryStringLowerNames("Names=Value&NAMES=Other")),
            (std::vector<P>{{"names", "Other"}}));
  // The list form keeps every pair, duplicates included, in input order.
  CNameValueList list = ParseQueryStringToList("a=1&b=2&a=3");
  EXPECT_EQ(std::vector<P>(list.begin(), list.end()),
            (std::vector<P>{{"a", "1"}, {"b", "2"}, {"a", "3"}}));
}

TEST(QueryString, LookupsAndTheirRecords) {
  // Clearing the catalog makes the records use the built-in message texts checked below.
  Message::ClearCatalog();
  LogCapture log;
  CQueryString q = ParseQueryString("name=v1");
  std::string v;
  EXPECT_TRUE(q.GetValue("NAME", v, false));
  EXPECT_EQ(v, "v1");
  // An exact lookup misses "name" because the case differs; with log false nothing is recorded.
  EXPECT_FALSE(q.GetValue("NAME", v, true, false));
  EXPECT_EQ(log.Count(), 0u);
  EXPECT_FALSE(q.GetValue("NAME", v, true, true));
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.Records()[0].severity, 3);
  EXPECT_EQ(log.Records()[0].source, "CQueryString::GetValue");
  // Without a loaded catalog the built-in shipped texts answer.
  EXPECT_EQ(log.Records()[0].text, "ZTLQXS0001E A required value is missing: NAME");
  // SetValue and SwapValue on a missing name fail and write one record each, so the count grows
  // from 1 to 3.
  EXPECT_FALSE(q.SetValue("other", "x"));
  std::string swap = "new";
  EXPECT_FALSE(q.SwapValue("other", swap));
  ASSERT_EQ(log.Count(), 3u);
  EXPECT_EQ(log.Records()[1].source, "CQueryString::SetValue");
  EXPECT_EQ(log.Records()[2].text, "BASETYPE1 Unknown base type: other");
  // Inexact lookup finds "name"; the swap hands back the old "v1" and stores "new".
  EXPECT_TRUE(q.SwapValue("Name", swap, false));
  EXPECT_EQ(swap, "v1");
  EXPECT_TRUE(q.HasValue("name"));
  q.GetValue("name", v);
  EXPECT_EQ(v, "new");
  CQueryString copy;
  copy = q;
  // Self-assignment must leave the copy intact, and the copy is independent, so removing from q
  // keeps its one entry.
  copy = copy;
  q.RemoveValue("name");
  EXPECT_TRUE(q.Empty());
  EXPECT_EQ(copy.Size(), 1u);
}

// The uploaded file holds lines that look like part headers; names must come only from each part's
// own header.
TEST(Multipart, CurlBodyWithAFileThatLooksLikeHeaders) {
  // Captured from: curl -F 'user=Alice Smith' -F 'comment=a&b=c' -F 'upload=@upload.txt'
  // where upload.txt holds filename="evil.txt" and name="fake" lines.
  std::string body = VrnReadFile(std::string(VRN_SOURCE_ROOT) + "/text/testdata/curl_form.body");
  ASSERT_FALSE(body.empty());
  CQueryString q;
  ParseMultipartFormData(body, q);
  std::string v;
  ASSERT_TRUE(q.GetValue("user", v));
  EXPECT_EQ(v, "Alice Smith");
  ASSERT_TRUE(q.GetValue("comment", v));
  EXPECT_EQ(v, "a&b=c");
  ASSERT_TRUE(q.GetValue("upload", v));
  // The CRLF pair inside the file stays in the value: a part ends at the next delimiter, not at a
  // blank line.
  EXPECT_EQ(v, "line one\nfilename=\"evil.txt\" inside\nname=\"fake\"\r\n\r\nmore\n");
  // The upload's file name is stored as its own entry named "filename", which makes four entries
  // with user, comment and upload.
  ASSERT_TRUE(q.GetValue("filename", v));
  EXPECT_EQ(v, "upload.txt");
  EXPECT_FALSE(q.HasValue("fake"));
  EXPECT_EQ(q.Size(), 4u);
}

TEST(Multipart, NamesNeverComeFromTheFileNameMarker) {
  struct Row {
    std::string body;
    std::vector<P> want;
  } rows[] = {
      {"--XyZ\r\nContent-Disposition: form-data; name=\"f1\"\r\n\r\none\r\n--XyZ\r\n"
       "Content-Disposition: form-data; name=\"f2\"\r\n\r\ntwo\r\n--XyZ--\r\n",
       {{"f1", "one"}, {"f2", "two"}}},
      // filename first in the header: the name is still "doc"
      {"--B\r\nContent-Disposition: form-data; filename=\"x.txt\"; name=\"doc\"\r\n\r\nbytes\r\n--B--",
       {{"doc", "bytes"}, {"filename", "x.txt"}}},
      // only a filename marker: no name, the loop ends
      {"--B\r\nContent-Disposition: form-data; filename=\"x.txt\"\r\n\r\nbytes\r\n--B--", {{"filename", "x.txt"}}},
      // header without its end: nothing after it is stored
      {"--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--B\r\nname=\"b\"", {{"a", "1"}}},
      {"x", {}},
      {"--B", {}},
  };
  // A body with no complete part ("x", or a lone "--B") stores nothing.
  for (const auto& r : rows) {
    CQueryString q;
    ParseMultipartFormData(r.body, q);
    EXPECT_EQ(Pairs(q), r.want) << r.body;
  }
}

TEST(BuildQueryString, PlainAndMasked) {
  KeyFile key;
  CQueryString q;
  q.AddValue("password", "abc");
  q.AddValue("q", "1 2");
  // '*' is one of the bytes URL-coded, so "*****" appears as five "%2A"; the blank in "1 2"
  // becomes '+'.
  EXPECT_EQ(BuildQueryString(q, true), "password=%2A%2A%2A%2A%2A&q=1+2");
  EXPECT_EQ(BuildQueryString(q, false), "password=abc&q=1+2");

  // Values of 1999 bytes are kept and 2000 bytes are dropped, pair and all.
  CQueryString lengths;
  lengths.AddValue("a", std::string(1999, 'x'));
  lengths.AddValue("b", std::string(2000, 'y'));
  std::string built = BuildQueryString(lengths, false);
  EXPECT_EQ(built, "a=" + std::string(1999, 'x'));

  CQueryString sid;
  sid.AddValue("sid", "S1");
  sid.AddValue("NewPassword", "n");
  std::string s = BuildQueryString(sid, true);
  // "NewPassword" sorts before "sid" because 'N' (0x4E) is below 's' (0x73).
  EXPECT_EQ(s.rfind("NewPassword=%2A%2A%2A%2A%2A&sid=", 0), 0u) << s;
  CQueryString back = ParseQueryString(s);
  std::string enc;
  back.GetValue("sid", enc);
  EXPECT_EQ(Decrypt(enc), "S1");
  // The name in any letter case.
  for (const char* name : {"SID", "Sid", "sID"}) {
    CQueryString upper;
    upper.AddValue(name, "clear-sid-S2");
    std::string built = BuildQueryString(upper, true);
    EXPECT_EQ(built.find("clear-sid"), std::string::npos) << built;
    CQueryString parsed = ParseQueryString(built);
    std::string value;
    ASSERT_TRUE(parsed.GetValue(name, value)) << built;
    EXPECT_EQ(Decrypt(value), "clear-sid-S2") << name;
  }
}

// The embedded query of "u" is lower-cased first, so "Sid=S1" turns into "sid=s1" before the sid
// is encrypted.
TEST(BuildQueryString, EmbeddedQueryOfU) {
  KeyFile key;
  CQueryString q;
  q.AddValue("u", "a=1&Sid=S1&password=pw&newpassword=xyz&confirm=c");
  std::string built = BuildQueryString(q, true);
  CQueryString back = ParseQueryString(built);
  std::string u;
  ASSERT_TRUE(back.GetValue("u", u));
  // lower-cased, passwords starred to their length, the sid encrypted
  ASSERT_EQ(u.rfind("a=1&sid=", 0), 0u) << u;
  // 8 is the length of "a=1&sid="; base64 has no '&', so the next '&' ends the encrypted sid.
  size_t amp = u.find('&', 8);
  EXPECT_EQ(Decrypt(u.substr(8, amp - 8)), "s1");
  // Starring keeps each length: "pw" gives "**", "xyz" gives "***", and "c" under confirm gives
  // "*".
  EXPECT_EQ(u.substr(amp), "&password=**&newpassword=***&confirm=*");
}

TEST(BuildQueryString, WithoutAKeyNothingLeaksInClear) {
  ::setenv("VRN_CRYPT_KEY_FILE", "/nonexistent/crypt.key", 1);
  LogCapture log;
  CQueryString q;
  q.AddValue("sid", "clear-sid-value");
  q.AddValue("1", "other");
  q.AddValue("u", "sid=clear-sid-value&x=1");
  std::string built = BuildQueryString(q, true);
  EXPECT_EQ(built.find("clear-sid-value"), std::string::npos) << built;
  // Without a key, sid and "1" fall back to "*****". Inside u, '=' codes as %3D, '*' as %2A and
  // the separating '&' as %FF.
  EXPECT_EQ(built, "1=%2A%2A%2A%2A%2A&sid=%2A%2A%2A%2A%2A&u=sid%3D%2A%2A%2A%2A%2A%FFx%3D1");
  for (const auto& r : log.Records()) EXPECT_EQ(r.text.find("clear-sid"), std::string::npos);
  ::unsetenv("VRN_CRYPT_KEY_FILE");
}
