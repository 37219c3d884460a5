#include "settings/attribute_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "platform/osl/log_capture.h"
#include "settings/color.h"
#include "test_support/test_support.h"

namespace {

// The separator line as the writer puts it around a type's comment block; the layout cases look
// for it next to the keys.
const std::string kSep = ";------------------------------------------------------------------";

// The expected text of PrinterTree. VrnExpectGolden checks saves against it, and the worked
// example also reads it back as a file.
const std::string kGolden = VRN_SOURCE_ROOT "/settings/testdata/printer_example.ini";

// A temporary folder that counts its entries.
class TempDir {
 public:
  std::string File(const std::string& name) const { return dir_.File(name); }
  const std::string& Path() const { return dir_.Path(); }
  // Counts every entry of the folder, so a save that leaves its temporary file, or makes a target
  // it should not, shows as one entry too many.
  size_t EntryCount() const {
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(dir_.Path()); it != std::filesystem::directory_iterator(); ++it) ++n;
    return n;
  }

 private:
  VrnTempDir dir_;
};

// Adds a record type: MetaData/<type> with its path and attributes.
CAttribute* AddType(CAttribute& root, const std::string& type, const std::string& path,
                    const std::vector<std::pair<std::string, std::string>>& attrs) {
  // Each call puts one type under the shared MetaData. AttrNo is the number of pairs, and Attr1,
  // Attr2, ... hold them in order, as Name and Type leaves.
  CAttribute* t = root.GetOrCreateDirectory("MetaData")->AddDirectory(CNameId(type));
  t->AddLeaf("Path", path);
  t->AddLeaf("AttrNo", double(attrs.size()));
  for (size_t i = 0; i < attrs.size(); ++i) {
    CAttribute* a = t->AddDirectory(CNameId("Attr" + std::to_string(i + 1)));
    a->AddLeaf("Name", attrs[i].first);
    a->AddLeaf("Type", attrs[i].second);
  }
  return t;
}

// The worked example: one type printer and one record laser1.
std::unique_ptr<CDirectory> PrinterTree() {
  // Nodes are added in the order in which the reader creates them, so the tree read from the
  // golden file compares equal with Equals.
  auto root = std::make_unique<CDirectory>();
  CAttribute* t = root->AddDirectory("MetaData")->AddDirectory("printer");
  t->AddLeaf("Path", "User.Printers");
  t->AddLeaf("CommentNo", 1.0);
  t->AddLeaf("Comment1", "Printers of the site");
  t->AddLeaf("SaveToCS", 1.0);
  t->AddLeaf("AttrNo", 3.0);
  const char* attrs[][2] = {{"Host", "String"}, {"Port", "Int"}, {"BGColor", "Color"}};
  for (int i = 0; i < 3; ++i) {
    CAttribute* a = t->AddDirectory(CNameId("Attr" + std::to_string(i + 1)));
    a->AddLeaf("Name", attrs[i][0]);
    a->AddLeaf("Type", attrs[i][1]);
  }
  CAttribute* rec = root->GetOrCreateDirectoryPath(CNamePath("User.Printers"))->AddDirectory("laser1");
  rec->AddLeaf("RecordType", "printer");
  rec->AddLeaf("host", "lp-a");
  rec->AddLeaf("port", 515.0);
  // The colour is stored as the number ParseColor gives for the name; the worked example expects
  // 0xC0C0C0 when it reads it back.
  rec->AddLeaf("bgcolor", double(ParseColor("lightgray")));
  return root;
}

// Returns the written text even when saving fails, so cases can check that a refused tree leaves
// the stream empty. ok, when given, receives SaveToFile's result.
std::string Save(const CAttribute& root, bool* ok = nullptr) {
  std::ostringstream out;
  bool r = CAttributeFile::SaveToFile(out, root);
  if (ok) *ok = r;
  return out.str();
}

std::string ChildNames(const CAttribute& node) {
  std::string out;
  // Names come out lower case after a read, so the expected lists are lower case and in the tree's
  // child order.
  for (const CAttribute* c : node.Children()) out += c->GetName() + ",";
  return out;
}

const CValueObj* At(const CAttribute& root, const char* path) { return root.GetValue(CNamePath(path)); }
double Num(const CAttribute& root, const char* path) {
  // -12345 marks a leaf that is missing or holds no number, such as a value read as a string.
  const auto* v = dynamic_cast<const CNumberValue*>(At(root, path));
  return v ? v->GetNumber() : -12345;
}
std::string Str(const CAttribute& root, const char* path) {
  const auto* v = dynamic_cast<const CStringValue*>(At(root, path));
  return v ? v->GetString() : "<none>";
}

}  // namespace

// Writes the golden text and reads the golden file. The two trees must be equal, and saving the
// tree that was read must give the golden bytes again.
TEST(AttributeFile, WorkedExampleRoundTrip) {
  auto tree = PrinterTree();
  bool ok = false;
  std::string text = Save(*tree, &ok);
  ASSERT_TRUE(ok);
  VrnExpectGolden(kGolden, text);

  CDirectory read;
  ASSERT_TRUE(CAttributeFile::LoadFromFile(kGolden, read));
  EXPECT_TRUE(read.Equals(*tree));
  // Child order follows the order in which the reader meets sections and keys.
  EXPECT_EQ(ChildNames(read), "metadata,user,");
  EXPECT_EQ(ChildNames(*read.FindPath(CNamePath("metadata.printer"))),
            "path,commentno,comment1,savetocs,attrno,attr1,attr2,attr3,");
  EXPECT_EQ(ChildNames(*read.FindPath(CNamePath("user.printers.laser1"))), "recordtype,host,port,bgcolor,");
  EXPECT_EQ(Str(read, "metadata.printer.path"), "User.Printers");
  EXPECT_EQ(Str(read, "metadata.printer.attr3.name"), "BGColor");
  EXPECT_EQ(Num(read, "user.printers.laser1.bgcolor"), 0xC0C0C0);
  // Write, read, write: the same bytes.
  VrnExpectGolden(kGolden, Save(read));
}

TEST(AttributeFile, WriterLayoutCases) {
  {
    // A tree without MetaData: nothing is written, and there is exactly one record, with that
    // code, and no other.
    LogCapture log;
    CDirectory no_meta;
    no_meta.AddDirectory("User");
    bool ok = true;
    EXPECT_EQ(Save(no_meta, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(log.CountContaining("ZTLQXS1228E"), 1u);
    EXPECT_EQ(log.Count(), 1u);
  }
  {
    // No comments: the two separators follow each other.
    CDirectory root;
    AddType(root, "t", "Data", {});
    std::string text = Save(root);
    // An empty attribute list still writes attrno = 0, and with no comments the two separator
    // lines stand side by side.
    EXPECT_NE(text.find("attrno = 0\n" + kSep + "\n" + kSep + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("commentno"), std::string::npos);
  }
  {
    // Two comments, no AttrNo.
    CDirectory root;
    CAttribute* t = root.GetOrCreateDirectory("MetaData")->AddDirectory("t");
    t->AddLeaf("Path", "Data");
    t->AddLeaf("CommentNo", 2.0);
    t->AddLeaf("Comment1", "one");
    t->AddLeaf("Comment2", "two");
    std::string text = Save(root);
    // CommentNo 2 writes both comment keys, and attrno = 0 because there is no AttrNo. Each
    // comment is repeated as a ";" line between the separators, and no name1 key follows.
    EXPECT_NE(text.find("commentno = 2\ncomment1 = one\ncomment2 = two\nattrno = 0\n" + kSep + "\n;one\n;two\n" + kSep + "\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("name1"), std::string::npos);
  }
  {
    // A missing Attr<i> stops the type: false and nothing written.
    LogCapture log;
    CDirectory root;
    CAttribute* t = root.GetOrCreateDirectory("MetaData")->AddDirectory("t");
    t->AddLeaf("Path", "Data");
    // AttrNo 2 with no Attr1 or Attr2 directory: the type cannot be written, so the whole save is
    // refused.
    t->AddLeaf("AttrNo", 2.0);
    bool ok = true;
    EXPECT_EQ(Save(root, &ok), "");
    EXPECT_FALSE(ok);
  }
}

// Two types share the folder Data. The expected order is alpha, then zeta (both type a, sorted by
// name), then the section [b], then mid. Records follow their type's section, and a record without
// RecordType is not written.
TEST(AttributeFile, RecordsAreSortedAndFiltered) {
  CDirectory root;
  AddType(root, "a", "Data", {{"v", "String"}});
  AddType(root, "b", "Data", {{"v", "String"}});
  CAttribute* data = root.AddDirectory("Data");
  for (const char* name : {"zeta", "alpha", "mid"}) {
    CAttribute* r = data->AddDirectory(name);
    // A RecordType in upper case still matches types a and b and is written in lower case, as the
    // check for [mid] shows.
    r->AddLeaf("RecordType", std::string(name) == "mid" ? "B" : "A");
    r->AddLeaf("v", name);
  }
  data->AddDirectory("untyped")->AddLeaf("v", "x");
  std::string text = Save(root);
  size_t alpha = text.find("[alpha]"), zeta = text.find("[zeta]"), mid = text.find("[mid]"), b = text.find("[b]");
  ASSERT_NE(alpha, std::string::npos);
  EXPECT_LT(alpha, zeta);
  EXPECT_LT(zeta, b);
  EXPECT_LT(b, mid);
  EXPECT_EQ(text.find("[untyped]"), std::string::npos);
  EXPECT_NE(text.find("[mid]\nrecordtype = b\nv = mid\n"), std::string::npos) << text;
}

TEST(AttributeFile, NumbersAndColoursRoundTrip) {
  struct Row {
    const char* attr;
    const char* type;
    double stored;
    const char* written;
    double read_back;
  } rows[] = {
      {"count", "Int", 12.7, "12", 12},
      {"count", "Int", -2.5, "-2", -2},
      {"count", "Int", 16777217, "16777217", 16777217},
      {"count", "Int", 1e300, "9223372036854775807", 9223372036854775807.0},
      {"bgcolor", "Color", 255, "lightblue", 255},
      {"bgcolor", "Color", 1, "0x000001", 1},
      {"bgcolor", "Color", -1, "", -1},
      {"bgcolor", "String", 255, "lightblue", -12345},  // read as a string
      {"bgcolor", "Int", 255, "255", 255},
      {"fgcolor", "Color", 255, "lightblue", 255},
      {"fgcolor", "Color", 0x123456, "0x123456", 0x123456},
      {"fgcolor", "Color", 0xC0C0C0, "lightgray", 0xC0C0C0},
  };
  // Each row sets one attribute, checks the line written, reads the text back and saves it again
  // to the same bytes. Int 12.7 is written as 12 and -2.5 as -2, so the fraction is dropped toward
  // zero. 1e300 is written as 9223372036854775807, the largest int64, and reads back as that
  // double. A Color of -1 is written as an empty value and reads back as -1. Under a String type
  // the value is read as a string leaf, so Num gives its sentinel.
  for (const Row& r : rows) {
    CDirectory root;
    AddType(root, "t", "Data", {{r.attr, r.type}});
    CAttribute* rec = root.GetOrCreateDirectory("Data")->AddDirectory("r1");
    rec->AddLeaf("RecordType", "t");
    rec->AddLeaf(CNameId(r.attr), r.stored);
    bool ok = false;
    std::string text = Save(root, &ok);
    ASSERT_TRUE(ok);
    // The line is matched with a leading newline, so only a whole key line matches, never the tail
    // of a longer key.
    std::string line = std::string("\n") + r.attr + " = " + r.written + "\n";
    EXPECT_NE(text.find(line), std::string::npos) << r.attr << " " << r.stored << "\n" << text;
    CDirectory back;
    ASSERT_TRUE(CAttributeFile::LoadFromText(text, back));
    std::string path = std::string("data.r1.") + r.attr;
    EXPECT_EQ(Num(back, path.c_str()), r.read_back) << r.attr << " " << r.stored;
    EXPECT_EQ(Save(back), text);
  }
}

TEST(AttributeFile, ReaderCases) {
  // Three attributes, one for each type word. The words are written in mixed case (INT, string,
  // color), as is recordtype = MetaData, to show that case does not matter.
  const std::string meta =
      "[t]\npath = Data.Items\nrecordtype = MetaData\nattrno = 3\n"
      "name1 = N\ntype1 = INT\nname2 = S\ntype2 = string\nname3 = C\ntype3 = color\n";
  {
    // Missing value keys: 0, the empty text, -1. Type words in any case.
    CDirectory root;
    // A record with no value keys: Int reads as 0 (LeadingNumber of an empty text), String as the
    // empty text and Color as -1.
    ASSERT_TRUE(CAttributeFile::LoadFromText(meta + "[r]\nrecordtype = t\n", root));
    EXPECT_EQ(Num(root, "data.items.r.n"), 0);
    EXPECT_EQ(Str(root, "data.items.r.s"), "");
    EXPECT_EQ(Num(root, "data.items.r.c"), -1);
    EXPECT_EQ(Str(root, "data.items.r.recordtype"), "t");
  }
  {
    // Values, leading numbers, hex colours.
    CDirectory root;
    // "42abc" reads its leading digits as 42 through the direct whole-number path, and "0XFF"
    // reads as the colour 255. The RecordType T is stored as t.
    ASSERT_TRUE(CAttributeFile::LoadFromText(meta + "[r]\nrecordtype = T\nn = 42abc\ns = Hello World\nc = 0XFF\n", root));
    EXPECT_EQ(Num(root, "data.items.r.n"), 42);
    EXPECT_EQ(Str(root, "data.items.r.s"), "Hello World");
    EXPECT_EQ(Num(root, "data.items.r.c"), 255);
    EXPECT_EQ(Str(root, "data.items.r.recordtype"), "t");
  }
  {
    // A file saved with a UTF-8 byte-order mark: its first group, the
    // record type, is read as written.
    CDirectory root;
    ASSERT_TRUE(CAttributeFile::LoadFromText("\xEF\xBB\xBF" + meta + "[r]\nrecordtype = t\nn = 7\n", root));
    EXPECT_EQ(Num(root, "data.items.r.n"), 7);
  }
  {
    // A record without RecordType loads nothing.
    CDirectory root;
    // A section without recordtype gets an empty type id, and Type finds no path for it. LoadItem
    // returns false, but Run ignores that result, so the load still succeeds and no record is
    // made.
    ASSERT_TRUE(CAttributeFile::LoadFromText(meta + "[r]\nn = 1\n", root));
    EXPECT_EQ(root.FindPath(CNamePath("data.items.r")), nullptr);
  }
  {
    // An empty name2: the first attribute only.
    CDirectory root;
    std::string m = "[t]\npath = D\nrecordtype = metadata\nattrno = 2\nname1 = A\ntype1 = Int\ntype2 = Int\n";
    // Type stops at the empty name2 and marks the type incomplete. The record gets a only, and its
    // b key is never read.
    ASSERT_TRUE(CAttributeFile::LoadFromText(m + "[r]\nrecordtype = t\na = 1\nb = 2\n", root));
    EXPECT_EQ(ChildNames(*root.FindPath(CNamePath("d.r"))), "recordtype,a,");
  }
  {
    // savetocs of 0 or 2 is no flag, and is not written back.
    for (const char* flag : {"0", "2", "x"}) {
      CDirectory root;
      // savetocs counts as a flag only when its leading integer is 1. With 0, 2 or a non-number
      // there is no savetocs leaf, so nothing is written back.
      std::string m = std::string("[t]\npath = D\nrecordtype = metadata\nsavetocs = ") + flag + "\n";
      ASSERT_TRUE(CAttributeFile::LoadFromText(m, root));
      EXPECT_EQ(root.FindPath(CNamePath("metadata.t.savetocs")), nullptr);
      EXPECT_EQ(Save(root).find("savetocs"), std::string::npos);
    }
  }
  {
    // Reading twice: one record per record, the second reading's values.
    CDirectory root;
    // Reading into a tree that already holds the records reuses the nodes: one record, one type,
    // and the second text's value.
    ASSERT_TRUE(CAttributeFile::LoadFromText(meta + "[r]\nrecordtype = t\nn = 1\n", root));
    ASSERT_TRUE(CAttributeFile::LoadFromText(meta + "[r]\nrecordtype = t\nn = 2\n", root));
    EXPECT_EQ(root.FindPath(CNamePath("data.items"))->GetChildCount(), 1u);
    EXPECT_EQ(root.FindPath(CNamePath("metadata"))->GetChildCount(), 1u);
    EXPECT_EQ(Num(root, "data.items.r.n"), 2);
  }
  {
    // An unknown type word: one record, the other attributes still load.
    LogCapture log;
    CDirectory root;
    std::string m = "[t]\npath = D\nrecordtype = metadata\nattrno = 2\nname1 = A\ntype1 = Bool\nname2 = B\ntype2 = Int\n";
    // Bool is no type word. SetAttrValue logs ZTLQXS1226E and skips a without touching the
    // reader's result, so the load is still true and b is read.
    ASSERT_TRUE(CAttributeFile::LoadFromText(m + "[r]\nrecordtype = t\na = 1\nb = 2\n", root));
    EXPECT_EQ(log.CountContaining("ZTLQXS1226E"), 1u);
    EXPECT_EQ(Num(root, "d.r.b"), 2);
    EXPECT_EQ(root.FindPath(CNamePath("d.r.a")), nullptr);
  }
  {
    // Keys before the first section and comment lines are ignored.
    CDirectory root;
    // Keys before the first section fall into the group with an empty name, which Run skips; the
    // ";" line adds no key.
    ASSERT_TRUE(CAttributeFile::LoadFromText("stray = 1\n; note\n" + meta, root));
    EXPECT_EQ(ChildNames(root), "metadata,");
  }
}

TEST(AttributeFile, BadCountsAndPathsAreRefused) {
  struct Row {
    const char* key;
    const char* value;
  } rows[] = {
      {"attrno", "-1"},     {"attrno", "abc"},     {"attrno", "10001"},
      {"attrno", "3x"},     {"commentno", "-5"},   {"commentno", "99999999999999999999"},
      {"commentno", "1e9"},
  };
  for (const Row& r : rows) {
    LogCapture log;
    CDirectory root;
    // Each row spoils one count of type t. For an attrno row the record r reads the same bad count
    // again through Type, but LogBad keeps one record per section and key, so exactly one is
    // expected. "3x" fails because from_chars stops before x, "99999999999999999999" overflows
    // int64, "1e9" stops at e and "10001" is above kMaxCount.
    std::string text = std::string("[t]\npath = D\nrecordtype = metadata\n") + r.key + " = " + r.value +
                       "\n[r]\nrecordtype = t\n[u]\npath = E\nrecordtype = metadata\n";
    EXPECT_FALSE(CAttributeFile::LoadFromText(text, root)) << r.key << "=" << r.value;
    EXPECT_EQ(log.CountContaining("ZTLQXS1209E"), 1u) << r.key << "=" << r.value;
    // The other sections still load.
    EXPECT_NE(root.FindPath(CNamePath("metadata.u")), nullptr);
  }
  {
    CDirectory root;
    // 10000, which is kMaxCount itself, is accepted.
    EXPECT_TRUE(CAttributeFile::LoadFromText("[t]\npath = D\nrecordtype = metadata\nattrno = 10000\n", root));
    EXPECT_EQ(Num(root, "metadata.t.attrno"), 10000);
  }
  {
    LogCapture log;
    CDirectory root;
    std::string deep = "L";
    // 301 levels, above the kMaxPathDepth of 256. LoadMetaData refuses the type before MetaData is
    // made, so the root stays empty, and the record's Type repeats the check, so at least one
    // record is expected.
    for (int i = 0; i < 300; ++i) deep += ".L";
    std::string text = "[t]\npath = " + deep + "\nrecordtype = metadata\nattrno = 0\n[r]\nrecordtype = t\n";
    EXPECT_FALSE(CAttributeFile::LoadFromText(text, root));
    EXPECT_TRUE(root.IsEmpty());
    EXPECT_GE(log.CountContaining("ZTLQXS1209E"), 1u);
  }
  // Each path's first level, once blanks are stripped, is MetaData (" MetaData .x" too).
  // PathInRange refuses the type, so the record extension never lands among the types, where the
  // writer would take it for one.
  for (const char* path : {"MetaData", "metadata.t", " MetaData .x"}) {
    // A type whose records would land among the record types is refused,
    // and what is read writes and reads back to the same bytes.
    LogCapture log;
    CDirectory root;
    std::string text = std::string("[t]\npath = ") + path +
                       "\nrecordtype = metadata\nattrno = 1\nname1 = Name\ntype1 = String\n"
                       "[extension]\nrecordtype = t\nname = x\n[u]\npath = E\nrecordtype = metadata\n";
    EXPECT_FALSE(CAttributeFile::LoadFromText(text, root)) << path;
    EXPECT_EQ(log.CountContaining("ZTLQXS1209E"), 1u) << path;
    EXPECT_EQ(root.FindPath(CNamePath("metadata.extension")), nullptr) << path;
    EXPECT_NE(root.FindPath(CNamePath("metadata.u")), nullptr) << path;
    // What was read, without the refused type's records, saves, reads and saves again to the same
    // text.
    std::string first, second;
    ASSERT_TRUE(CAttributeFile::SaveToText(root, first)) << path;
    CDirectory again;
    CAttributeFile::LoadFromText(first, again);
    ASSERT_TRUE(CAttributeFile::SaveToText(again, second)) << path;
    EXPECT_EQ(second, first) << path;
  }
  {
    // The writer refuses counts the reader would refuse.
    LogCapture log;
    CDirectory root;
    CAttribute* t = AddType(root, "t", "D", {});
    // AttrNo 1e9 is above kMaxCount, so the writer refuses it just as the reader would.
    t->SetChildNumber("AttrNo", 1e9);
    bool ok = true;
    EXPECT_EQ(Save(root, &ok), "");
    EXPECT_FALSE(ok);
  }
}

TEST(AttributeFile, LineBreaksAreRefused) {
  struct Row {
    const char* what;
    std::function<void(CAttribute&)> spoil;
  } rows[] = {
      {"value", [](CAttribute& r) { r.FindPath(CNamePath("user.printers.laser1"))->SetChildString("host", "a\nb"); }},
      {"value cr", [](CAttribute& r) { r.FindPath(CNamePath("user.printers.laser1"))->SetChildString("host", "a\rb"); }},
      {"comment", [](CAttribute& r) { r.FindPath(CNamePath("metadata.printer"))->SetChildString("comment1", "x\ny"); }},
      {"record name", [](CAttribute& r) { r.FindPath(CNamePath("user.printers"))->AddDirectory(CNameId("a\nb"))->AddLeaf("RecordType", "printer"); }},
      {"path", [](CAttribute& r) { r.FindPath(CNamePath("metadata.printer"))->SetChildString("path", "User.\nPrinters"); }},
  };
  // Each row puts a CR or LF into a value, a comment, a record name or a path. The save writes
  // nothing and logs exactly one record about a line break.
  for (const Row& row : rows) {
    LogCapture log;
    auto tree = PrinterTree();
    row.spoil(*tree);
    bool ok = true;
    EXPECT_EQ(Save(*tree, &ok), "") << row.what;
    EXPECT_FALSE(ok) << row.what;
    EXPECT_EQ(log.CountContaining("line break"), 1u) << row.what;
  }
}

// Saves through a temporary file. The target must hold the golden text with mode 0600 and be the
// folder's only entry.
TEST(AttributeFile, SaveToPathReplacesOnlyOnSuccess) {
  TempDir dir;
  std::string target = dir.File("qxinit.ini");
  auto tree = PrinterTree();
  ASSERT_TRUE(CAttributeFile::SaveToPath(*tree, target));
  VrnExpectGolden(kGolden, VrnReadFile(target));
  const std::string written = VrnReadFile(target);
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(dir.EntryCount(), 1u);

  // A tree that cannot be written leaves the old file as it was.
  LogCapture log;
  // A line break in a value makes the save fail with the target already present: the old bytes
  // stay and no temporary file remains.
  tree->FindPath(CNamePath("user.printers.laser1"))->SetChildString("host", "bad\nhost");
  EXPECT_FALSE(CAttributeFile::SaveToPath(*tree, target));
  EXPECT_EQ(VrnReadFile(target), written);
  EXPECT_EQ(dir.EntryCount(), 1u);
  // A folder that does not exist: false, nothing created.
  EXPECT_FALSE(CAttributeFile::SaveToPath(*PrinterTree(), dir.File("missing/qxinit.ini")));
  EXPECT_EQ(dir.EntryCount(), 1u);
}

// A tree whose text runs to many blocks: a replaced file and a FIFO get
// the text made whole, and a record a save must report is reported once,
// though a FIFO's save passes over the tree twice. A fault in the last
// record, after most of the text would have gone out, leaves the file as
// it was and writes nothing into the FIFO.
TEST(AttributeFile, LargeTreesAreSavedWholeOrNotAtAll) {
  // 20000 records named p100000 to p119999. The six-digit numbers make name order equal creation
  // order, so p119999 is the last record written and laser1 comes first.
  auto tree = PrinterTree();
  CAttribute* printers = tree->FindPath(CNamePath("User.Printers"));
  for (int i = 0; i < 20000; ++i) {
    CAttribute* r = printers->AddDirectory(CNameId("p" + std::to_string(100000 + i)));
    r->AddLeaf("RecordType", "printer");
    r->AddLeaf("host", "host-" + std::to_string(i));
    if (i != 0) r->AddLeaf("port", double(i));  // p100000 has none
    r->AddLeaf("bgcolor", 0.0);
  }
  std::string text;
  {
    // The report this tree's save makes is caught here so it does not count toward the later
    // checks.
    LogCapture quiet;
    ASSERT_TRUE(CAttributeFile::SaveToText(*tree, text));
  }
  // More than 512 KiB of text, so the save has to go out in many pieces rather than one.
  ASSERT_GT(text.size(), 8u * 64 * 1024);
  TempDir dir;
  std::string file = dir.File("qxinit.ini");
  VrnWriteFile(file, "old\n");
  std::string fifo = dir.File("fifo.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& target : {file, fifo}) {
    SCOPED_TRACE(target);
    LogCapture log;
    // A FIFO needs a reader running before SaveToPath writes to it; Finish returns what the reader
    // received.
    auto reader = target == fifo ? std::make_unique<VrnFifoReader>(fifo) : nullptr;
    ASSERT_TRUE(CAttributeFile::SaveToPath(*tree, target));
    EXPECT_EQ(reader ? reader->Finish() : VrnReadFile(file), text);
    // One such record per save, even for the FIFO, whose save checks the whole tree before it
    // writes it.
    EXPECT_EQ(log.CountContaining("ZTLQXS1230E"), 1u);
  }
  // A fault in the very last record. The temporary file is dropped and the file keeps the full
  // text of the previous save, while the FIFO receives nothing.
  printers->FindChild(CNameId("p119999"))->SetChildString("host", "bad\nhost");
  for (const std::string& target : {file, fifo}) {
    SCOPED_TRACE(target);
    LogCapture log;
    auto reader = target == fifo ? std::make_unique<VrnFifoReader>(fifo) : nullptr;
    EXPECT_FALSE(CAttributeFile::SaveToPath(*tree, target));
    EXPECT_EQ(reader ? reader->Finish() : VrnReadFile(file), reader ? "" : text);
    EXPECT_EQ(log.CountContaining("ZTLQXS1209E"), 1u);
    EXPECT_EQ(log.CountContaining("ZTLQXS1230E"), 1u);
  }
  // Only the file and the FIFO remain: neither save left a temporary file.
  EXPECT_EQ(dir.EntryCount(), 2u);
}

TEST(AttributeFile, UnreadableFileIsAFailure) {
  LogCapture log;
  TempDir dir;
  CDirectory root;
  // A missing file: false, an empty tree and exactly one record.
  EXPECT_FALSE(CAttributeFile::LoadFromFile(dir.File("none.ini"), root));
  EXPECT_TRUE(root.IsEmpty());
  EXPECT_EQ(log.CountContaining("ZTLQXS1209E"), 1u);
  // A FIFO (which would wait for a writer), an endless device and a folder
  // are no attribute files: refused before anything is read.
  std::string fifo = dir.File("fifo.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Each path is refused before anything is read, with one record that shows the path followed by
  // "not a regular file".
  for (const std::string& path : {fifo, std::string("/dev/zero"), dir.Path()}) {
    LogCapture refused;
    EXPECT_FALSE(CAttributeFile::LoadFromFile(path, root)) << path;
    EXPECT_TRUE(root.IsEmpty()) << path;
    ASSERT_EQ(refused.Records().size(), 1u) << path;
    EXPECT_NE(refused.Records()[0].text.find(path + " not a regular file"), std::string::npos)
        << refused.Records()[0].text;
  }
}

// Values that look like keys, comments or sections, or that begin or end with blanks or tabs, are
// written after " = " and read back unchanged. The same holds for a comment with blanks at both
// ends.
TEST(AttributeFile, TextsWithBlanksAtEitherEndReadBackByteForByte) {
  const std::vector<std::string> texts = {" ", "  ", "\t", " lead", "trail ", "\t both \t", "", "a = b",
                                          " = ", "=", "x=", "; not a comment", "[not a section]", "tab\tinside"};
  // Children in the order in which the reader makes them, so that the
  // trees compare equal.
  CDirectory root;
  CAttribute* meta = root.AddDirectory("MetaData")->AddDirectory("t");
  meta->AddLeaf("Path", "Data ");  // the path's text is kept, its blanks ignored
  meta->AddLeaf("CommentNo", 1.0);
  meta->AddLeaf("Comment1", " a comment with blanks ");
  meta->AddLeaf("AttrNo", 1.0);
  CAttribute* attr = meta->AddDirectory("Attr1");
  attr->AddLeaf("Name", "v");
  attr->AddLeaf("Type", "String");
  CAttribute* data = root.GetOrCreateDirectory("Data");
  for (size_t i = 0; i < texts.size(); ++i) {
    // Names r00 to r13 are padded to two digits, so records written in name order come out in the
    // order of texts.
    CAttribute* r = data->AddDirectory(CNameId("r" + std::string(i < 10 ? "0" : "") + std::to_string(i)));
    r->AddLeaf("RecordType", "t");
    r->AddLeaf("v", texts[i]);
  }
  bool ok = false;
  std::string text = Save(root, &ok);
  ASSERT_TRUE(ok);
  // r00 holds one blank, written right after " = ", which gives two blanks before the newline; the
  // reader keeps it because it follows " = ".
  EXPECT_NE(text.find("\n[r00]\nrecordtype = t\nv =  \n"), std::string::npos) << text;
  CDirectory back;
  ASSERT_TRUE(CAttributeFile::LoadFromText(text, back));
  EXPECT_TRUE(back.Equals(root));
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string path = "data.r" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".v";
    EXPECT_EQ(Str(back, path.c_str()), texts[i]) << i;
  }
  EXPECT_EQ(Str(back, "metadata.t.comment1"), " a comment with blanks ");
  EXPECT_EQ(Save(back), text);
}

// Each row makes a tree the file cannot carry. The cases are a control byte in a value; a key the
// reader would split at "=" or take for a comment; a record whose section would clash with a
// type's or with another record's; and a record name with blanks around it.
TEST(AttributeFile, TreesTheFileCannotCarryAreRefused) {
  struct Row {
    const char* what;
    std::function<void(CAttribute&)> spoil;
  } rows[] = {
      {"control byte", [](CAttribute& r) { r.FindPath(CNamePath("user.printers.laser1"))->SetChildString("host", "a\x01" "b"); }},
      {"escape", [](CAttribute& r) { r.FindPath(CNamePath("user.printers.laser1"))->SetChildString("host", "\x1b[0m"); }},
      {"nul", [](CAttribute& r) { r.FindPath(CNamePath("user.printers.laser1"))->SetChildString("host", std::string("a\0b", 3)); }},
      {"secret with cr", [](CAttribute& r) { r.FindPath(CNamePath("user.printers.laser1"))->SetChildString("host", "proxy\rpass-123"); }},
      {"key with ' = '", [](CAttribute& r) {
         r.FindPath(CNamePath("metadata.printer.attr1"))->SetChildString("Name", "a = b");
         r.FindPath(CNamePath("user.printers.laser1"))->SetChildString(CNameId("a = b"), "v");
       }},
      {"key like a comment", [](CAttribute& r) {
         r.FindPath(CNamePath("metadata.printer.attr1"))->SetChildString("Name", ";host");
         r.FindPath(CNamePath("user.printers.laser1"))->SetChildString(CNameId(";host"), "v");
       }},
      {"record named like its type", [](CAttribute& r) {
         r.FindPath(CNamePath("user.printers"))->AddDirectory(CNameId("printer"))->AddLeaf("RecordType", "printer");
       }},
      {"record named like another type", [](CAttribute& r) {
         AddType(r, "extension", "User.Ext", {});
         r.FindPath(CNamePath("user.printers"))->AddDirectory(CNameId("extension"))->AddLeaf("RecordType", "printer");
       }},
      {"two records of one name in two types", [](CAttribute& r) {
         AddType(r, "scanner", "User.Scanners", {});
         r.GetOrCreateDirectoryPath(CNamePath("User.Scanners"))->AddDirectory(CNameId("laser1"))->AddLeaf("RecordType", "scanner");
       }},
      {"record name with blanks", [](CAttribute& r) {
         r.FindPath(CNamePath("user.printers"))->AddDirectory(CNameId(" x "))->AddLeaf("RecordType", "printer");
       }},
  };
  for (const Row& row : rows) {
    LogCapture log;
    auto tree = PrinterTree();
    row.spoil(*tree);
    bool ok = true;
    EXPECT_EQ(Save(*tree, &ok), "") << row.what;
    EXPECT_FALSE(ok) << row.what;
    EXPECT_EQ(log.CountContaining("ZTLQXS1209E"), 1u) << row.what;
    // No record may show a value: "pass-123" appears only in the spoiled value.
    for (const auto& r : log.Records()) EXPECT_EQ(r.text.find("pass-123"), std::string::npos) << r.text;
    // Nothing reaches the file either.
    TempDir dir;
    // SaveToPath refuses the same tree before making anything, so the new folder stays empty.
    EXPECT_FALSE(CAttributeFile::SaveToPath(*tree, dir.File("qxinit.ini"))) << row.what;
    EXPECT_EQ(dir.EntryCount(), 0u) << row.what;
  }
}

TEST(AttributeFile, ValuesWithControlBytesAreRefusedByTheReader) {
  const std::string meta =
      "[t]\npath = D\nrecordtype = metadata\nattrno = 2\nname1 = password\ntype1 = String\nname2 = n\ntype2 = Int\n";
  const std::vector<std::string> bodies = {
      "[r]\nrecordtype = t\npassword = proxy\rpass-123\nn = 1\n",
      "[r]\nrecordtype = t\npassword = pass-123\r\r\n",
      "[r]\nrecordtype = t\npassword = pass-123\x1b\n",
      std::string("[r]\nrecordtype = t\npassword = pass-123\0\n", 41),
  };
  TempDir dir;
  for (const std::string& body : bodies) {
    std::string path = dir.File("qxinit.ini");
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << meta << body;
    }
    LogCapture log;
    CDirectory root;
    EXPECT_FALSE(CAttributeFile::LoadFromFile(path, root)) << body;
    EXPECT_TRUE(root.IsEmpty()) << body;
    ASSERT_EQ(log.Count(), 1u) << body;
    const std::string text = log.Records()[0].text;
    // The record names its source once, as its source; its text starts
    // with the message.
    EXPECT_EQ(log.Records()[0].source, "CAttributeFile::LoadFromFile");
    EXPECT_EQ(text.rfind("ZTLQXS1209E ", 0), 0u) << text;
    EXPECT_NE(text.find(path), std::string::npos) << text;
    // The record names the file, the line and the key, never the value.
    EXPECT_NE(text.find("line 11"), std::string::npos) << text;
    EXPECT_NE(text.find("password"), std::string::npos) << text;
    EXPECT_EQ(text.find("pass-123"), std::string::npos) << text;
  }
  // Tabs and a CRLF line end are no control bytes to refuse.
  CDirectory root;
  // A CRLF line end is accepted, and the tab stays inside the value.
  ASSERT_TRUE(CAttributeFile::LoadFromText(meta + "[r]\r\nrecordtype = t\r\npassword = a\tb\r\n", root));
  EXPECT_EQ(Str(root, "d.r.password"), "a\tb");
}

// Sibling names that differ only in "-" and "_" are one name to the tree's
// lookup, which finds "a-b" when asked for "a_b": records, record types,
// levels of a type's path and a type's attributes of such names are
// refused (one record naming both) instead of read into one node.
TEST(AttributeFile, NamesThatDifferOnlyInDashAndUnderscoreAreRefused) {
  const std::string type = "[t]\npath = D\nrecordtype = metadata\nattrno = 1\nname1 = v\ntype1 = String\n";
  auto type_at = [](const std::string& name, const std::string& path) {
    return "[" + name + "]\npath = " + path + "\nrecordtype = metadata\nattrno = 1\nname1 = v\ntype1 = String\n";
  };
  struct Case {
    const char* what;
    std::string text;
    std::string earlier;
    std::string later;
    const char* kept;  // the earlier's node, holding its own values only
  } cases[] = {
      {"records", type + "[a-b]\nrecordtype = t\nv = dash\n[a_b]\nrecordtype = t\nv = under\n", "a-b", "a_b",
       "d.a-b.v=dash"},
      {"records, the other way round", type + "[a_b]\nrecordtype = t\nv = under\n[a-b]\nrecordtype = t\nv = dash\n",
       "a_b", "a-b", "d.a_b.v=under"},
      {"records in any letter case", type + "[A-B]\nrecordtype = t\nv = dash\n[a_B]\nrecordtype = t\nv = under\n",
       "a-b", "a_B", "d.a-b.v=dash"},
      {"records of two types in one folder",
       type + type_at("u", "D") + "[x-y]\nrecordtype = t\nv = t\n[x_y]\nrecordtype = u\nv = u\n", "x-y", "x_y",
       "d.x-y.v=t"},
      {"record types", type_at("t-1", "D1") + type_at("t_1", "D2") + "[r]\nrecordtype = t_1\nv = 2\n", "t-1", "t_1",
       "metadata.t-1.path=D1"},
      {"levels of two paths", type_at("p", "User.a-b") + type_at("q", "User.a_b") +
           "[r1]\nrecordtype = p\nv = 1\n[r2]\nrecordtype = q\nv = 2\n", "a-b", "a_b", "user.a-b.r1.v=1"},
      {"a path level and a record", type_at("p", "User") + type_at("q", "User.a_b") +
           "[a-b]\nrecordtype = p\nv = 1\n[r2]\nrecordtype = q\nv = 2\n", "a-b", "a_b", "user.a-b.v=1"},
      {"attributes of a type",
       "[t]\npath = D\nrecordtype = metadata\nattrno = 2\nname1 = host-name\ntype1 = String\n"
       "name2 = host_name\ntype2 = String\n[r]\nrecordtype = t\nhost-name = dash\nhost_name = under\n",
       "host-name", "host_name", "d.r.host-name=dash"},
  };
  // Each case must fail with one record naming both spellings: the earlier as it is stored (lower
  // case) and the later as it is written. The earlier node must keep only its own value.
  for (const Case& c : cases) {
    LogCapture log;
    CDirectory root;
    EXPECT_FALSE(CAttributeFile::LoadFromText(c.text, root)) << c.what;
    EXPECT_EQ(log.CountContaining("ZTLQXS1209E"), 1u) << c.what;
    const std::string text = log.Records().empty() ? "" : log.Records()[0].text;
    EXPECT_NE(text.find("\"" + c.earlier + "\" and \"" + c.later + "\" differ only in \"-\" and \"_\""),
              std::string::npos)
        << c.what << ": " << text;
    std::string kept = c.kept;
    size_t eq = kept.find('=');
    // kept is a path and the value expected there, split at the first "=".
    EXPECT_EQ(Str(root, kept.substr(0, eq).c_str()), kept.substr(eq + 1)) << c.what;
  }
  // Names that are one name, and names that differ in more, are no clash.
  LogCapture log;
  CDirectory root;
  // None of these five names has a sibling that differs from it only in "-" against "_", so there
  // is no record and all five are read.
  EXPECT_TRUE(CAttributeFile::LoadFromText(type + "[a-b]\nrecordtype = t\nv = 1\n[a-c]\nrecordtype = t\nv = 2\n"
                                           "[ab]\nrecordtype = t\nv = 3\n[a__b]\nrecordtype = t\nv = 4\n"
                                           "[a_c_d]\nrecordtype = t\nv = 5\n",
                                           root));
  EXPECT_EQ(log.Count(), 0u);
  EXPECT_EQ(ChildNames(*root.FindPath(CNamePath("d"))), "a-b,a-c,ab,a__b,a_c_d,");
}

TEST(AttributeFile, AFileWithoutARecordTypeIsRefused) {
  const std::vector<std::string> texts = {
      "", "hello world\n", "{\"path\": \"User\", \"recordtype\": \"metadata\"}\n",
      std::string("\x7f" "ELF\x02\x01\x01\0\0\0[x]\n=\n", 16), "[r]\nrecordtype = t\nv = 1\n",
  };
  // No text here has a section with recordtype = metadata, one of them a record section alone. Run
  // refuses each with one record and reads nothing into the tree.
  for (const std::string& text : texts) {
    LogCapture log;
    CDirectory root;
    EXPECT_FALSE(CAttributeFile::LoadFromText(text, root)) << text;
    EXPECT_TRUE(root.IsEmpty()) << text;
    EXPECT_EQ(log.Count(), 1u) << text;
  }
}

// An Int value reads as the decimal number it begins with: whole numbers of
// up to 15 digits directly, anything longer or with a fraction or an
// exponent as a floating-point text.
TEST(AttributeFile, IntValuesReadAsTheirLeadingNumber) {
  const std::string meta = "[t]\npath = D\nrecordtype = metadata\nattrno = 1\nname1 = n\ntype1 = Int\n";
  struct Row {
    const char* text;
    double want;
  } rows[] = {
      {"42", 42},
      {"+42", 42},
      {"-17", -17},
      {"007", 7},
      {"12abc", 12},
      {"12.", 12},
      {"1.5", 1.5},
      {"2e3", 2000},
      {"12e", 12},
      {"-2.5e-1", -0.25},
      {"123456789012345", 123456789012345.0},
      {"1234567890123456789", 1234567890123456789.0},
      {"9007199254740993", 9007199254740992.0},  // rounded as a double
      {"x1", 0},
      {"-", 0},
      {"+-3", -3},
  };
  // "12e" and "12." leave the direct path at the e or the dot, and from_chars reads 12 from them.
  // "+-3" loses the "+" and reads -3. "1234567890123456789" has more than 15 digits, so it goes to
  // from_chars. "-" has no digits and reads 0.
  for (const Row& r : rows) {
    CDirectory root;
    ASSERT_TRUE(CAttributeFile::LoadFromText(meta + "[r]\nrecordtype = t\nn = " + r.text + "\n", root)) << r.text;
    EXPECT_EQ(Num(root, "d.r.n"), r.want) << r.text;
  }
}

TEST(AttributeFile, NonFiniteNumbersReadAsMissingValues) {
  const std::string meta = "[t]\npath = D\nrecordtype = metadata\nattrno = 1\nname1 = n\ntype1 = Int\n";
  // "1e999" is out of range for from_chars and is read by strtod as infinity. Each value becomes 0
  // with one record, and a clone compares equal, which a NaN leaf would not.
  for (const char* value : {"nan", "NaN", "-nan", "inf", "-Infinity", "1e999", "nan(0x1)"}) {
    LogCapture log;
    CDirectory root;
    ASSERT_TRUE(CAttributeFile::LoadFromText(meta + "[r]\nrecordtype = t\nn = " + value + "\n", root)) << value;
    EXPECT_EQ(Num(root, "d.r.n"), 0) << value;
    EXPECT_EQ(log.CountContaining("ZTLQXS1209E"), 1u) << value;
    std::unique_ptr<CAttribute> copy(root.Clone());
    EXPECT_TRUE(copy->Equals(root)) << value;
  }
  // The same from a file, and a reload of it equals the first reading.
  TempDir dir;
  {
    std::ofstream out(dir.File("nan.ini"), std::ios::binary);
    out << meta << "[r]\nrecordtype = t\nn = nan\n";
  }
  LogCapture log;
  CDirectory first, second;
  ASSERT_TRUE(CAttributeFile::LoadFromFile(dir.File("nan.ini"), first));
  // Two reads of one file give equal trees and two records, one per read.
  ASSERT_TRUE(CAttributeFile::LoadFromFile(dir.File("nan.ini"), second));
  EXPECT_TRUE(first.Equals(second));
  EXPECT_EQ(Num(first, "d.r.n"), 0);
  EXPECT_EQ(log.CountContaining("not a finite number"), 2u);
}
