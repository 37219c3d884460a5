#include "repository_info/repository_store.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/osl/log_capture.h"
#include "platform/osl/vrn_error.h"
#include "platform/rb/iterators.h"
#include "platform/rb/test_support.h"
#include "repository_info/repository_test_dump.h"

namespace {

class RepositoryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { connection_ = VrnMakeStore(dir_.File("store.db")); }

  VRNRBRootKey Root() { return VRNRBRootKey("repository", connection_); }

  // Seeds repositories: "name: value, value; name2: ..." per key.
  void Seed(const std::string& key, const std::vector<std::pair<std::string, VRNRBValue>>& values) {
    VRNRBKey k = Root().CreateSubkey(key);
    for (const auto& [name, value] : values) k.SetValue(name, value);
  }

  // The load as the builder runs it: one transaction, committed.
  std::string Load(const std::string& text) {
    Ini ini;
    ini.LoadFromText(text);
    std::ostringstream console;
    connection_.BeginTransaction();
    try {
      VRNRBRootKey root = Root();
      repinfo::LoadRepositories(ini, root, console);
      connection_.Commit();
    } catch (...) {
      connection_.Rollback();
      throw;
    }
    return console.str();
  }

  std::string Dump() { return DumpRepositories(connection_); }

  VrnTempDir dir_;
  VRNConnection connection_;
};

const char* const kRepositories =
    "[v_rep_default]\n"
    "tcp-host-name = localhost\n"
    "tcp-port-number = 7000\n"
    "level-1-sort-order = ascending\n"
    "1_level_sort_fields = name\n"
    "encrypt-password =\n"
    "[v_rep_main]\n"
    "tcp_host_name = archive\n"
    "repositoryname = Main Archive, Europe\n"
    "1_level_sort_orders = descending,,ascending\n"
    "encrypt_password = Arch1ve\n"
    "legacy = x\n"
    "[kpm_rep_other]\n"
    "Zeta = ,,\n"
    "2_level_sort_fields = a,b\n"
    "legacy = y\n";

TEST_F(RepositoryStoreTest, LoadReplacesRepositoriesAndCompletesFromTheTemplate) {
  Seed("v_rep_common", {{"description", VRNRBValue("shared")}});
  Seed("ksv_rep_common", {{"description", VRNRBValue("shared")}});
  Seed("v_rep_old", {{"tcp-host-name", VRNRBValue("old")}});
  Seed("V_REP_COMMON2", {{"x", VRNRBValue("y")}});
  std::string console = Load(kRepositories);

  // Console lines follow the file, keys included; names converted outside
  // the template; the password masked; "empty" for a list without tokens.
  EXPECT_EQ(console,
            "New key = v_rep_default\n"
            "\ttcp-host-name = localhost\n"
            "\ttcp-port-number = 7000\n"
            "\tlevel-1-sort-order = ascending\n"
            "\t1_level_sort_fields = name\n"
            "\tencrypt-password = empty\n"
            "New key = v_rep_main\n"
            "\ttcp-host-name = archive\n"
            "\trepositoryname = Main Archive, Europe\n"
            "\tlevel-1-sort-order = descending\n"
            "\tencrypt-password = *****\n"
            "\tlegacy = x\n"
            "New key = kpm_rep_other\n"
            "\tZeta = empty\n"
            "\tlevel-2-sort-field = a\n"
            "\tlegacy = y\n");

  // The commons stay, every other old key goes. v_rep_main keeps its own
  // values that the template has and its name, loses "legacy", and gains
  // the template's others, "1_level_sort_fields" in the template's
  // unconverted spelling. kpm_rep_other is no v_rep and stays as loaded.
  EXPECT_EQ(Dump(),
            "[v_rep_common]\n"
            "description:string = shared\n"
            "[ksv_rep_common]\n"
            "description:string = shared\n"
            "[v_rep_default]\n"
            "item-position:string = 1\n"
            "tcp-host-name:list = localhost\n"
            "tcp-port-number:list = 7000\n"
            "level-1-sort-order:list = ascending\n"
            "1_level_sort_fields:list = name\n"
            "encrypt-password:string = \n"
            "[v_rep_main]\n"
            "item-position:string = 2\n"
            "tcp-host-name:list = archive\n"
            "repositoryname:list = Main Archive\\, Europe\n"
            "level-1-sort-order:list = descending,ascending\n"
            "encrypt-password:list = Arch1ve\n"
            "tcp-port-number:list = 7000\n"
            "1_level_sort_fields:list = name\n"
            "[kpm_rep_other]\n"
            "item-position:string = 3\n"
            "Zeta:string = \n"
            "level-2-sort-field:list = a,b\n"
            "legacy:list = y\n");
}

TEST_F(RepositoryStoreTest, EachKindIsCompletedOnlyFromItsOwnTemplateInTheFile) {
  // A v_rep template left in the store from before is not used: the file
  // names only the ksv_rep template (and the store need not hold both).
  Seed("v_rep_default", {{"only-in-old-template", VRNRBValue("t")}});
  Load("[ksv_rep_default]\nhost = h\nport = 1\n"
       "[ksv_rep_a]\nhost = a\nextra = e\nrepositoryname = A\n"
       "[v_rep_b]\nhost = b\n");
  EXPECT_EQ(Dump(),
            "[v_rep_default]\n"
            "only-in-old-template:string = t\n"
            "[ksv_rep_default]\n"
            "item-position:string = 1\n"
            "host:list = h\n"
            "port:list = 1\n"
            "[ksv_rep_a]\n"
            "item-position:string = 2\n"
            "host:list = a\n"
            "repositoryname:list = A\n"
            "port:list = 1\n"
            "[v_rep_b]\n"
            "item-position:string = 3\n"
            "host:list = b\n");
}

TEST_F(RepositoryStoreTest, ExtractLoadsBackToTheSameRepositoriesAndNeverLogsSecrets) {
  // A template in store names, as a working file has it.
  std::string file = kRepositories;
  file.replace(file.find("1_level_sort_fields = name"), 26, "level-1-sort-field = name");
  Load(file);
  std::string before = Dump();
  LogCapture log;
  Ini extracted = repinfo::ExtractRepositories(Root());
  // Templates and commons are not extracted; the password is, in full.
  EXPECT_EQ(extracted.GetGroupNames(), (std::vector<std::string>{"v_rep_main", "kpm_rep_other"}));
  EXPECT_EQ(extracted.GetKeyValue("v_rep_main", "encrypt-password"), "Arch1ve");
  EXPECT_EQ(extracted.GetKeyValue("v_rep_main", "level-1-sort-order"), "descending,ascending");
  EXPECT_EQ(log.CountContaining("Arch1ve"), 0u);
  EXPECT_EQ(log.CountContaining("Reading attribute encrypt-password = *****"), 1u);
  EXPECT_EQ(log.CountContaining("Reading v_rep_main repository"), 1u);

  // Reloading the file, and reloading it again, changes nothing: the
  // extracted "item-position" does not override the file's own order.
  std::string text = repinfo::ExtractedText(extracted);
  EXPECT_EQ(text.substr(0, text.find("\n[")),
            "[v_rep_main]\n"
            "item-position = 2\n"
            "tcp-host-name = archive\n"
            "repositoryname = Main Archive, Europe\n"
            "level-1-sort-order = descending,ascending\n"
            "encrypt-password = Arch1ve\n"
            "tcp-port-number = 7000\n"
            "level-1-sort-field = name\n");
  Load(text);
  EXPECT_EQ(Dump(), before);
  Load(repinfo::ExtractedText(repinfo::ExtractRepositories(Root())));
  EXPECT_EQ(Dump(), before);
}

TEST_F(RepositoryStoreTest, ExtractRefusesTextsTheIniCannotHold) {
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"note", "two\nlines"}, {"a=b", "x"}, {";hidden", "x"}, {"cr", "x\r"}}) {
    Root().DeleteSubkey("v_rep_x");
    Seed("v_rep_x", {{name, VRNRBValue(value)}});
    EXPECT_THROW(repinfo::ExtractRepositories(Root()), VRNError) << name;
  }
  // Lists the load would give back otherwise: it trims each entry and
  // splits at every "," but in the name.
  using List = std::vector<std::string>;
  const std::pair<std::string, VRNRBValue> lists[] = {
      {"language", VRNRBValue(List{"en ", "de"})},
      {"language", VRNRBValue(List{"en,de"})},
      {"description", VRNRBValue(" padded")},
      {"repositoryname", VRNRBValue(List{"A", "B"})},
  };
  for (const auto& [name, value] : lists) {
    Root().DeleteSubkey("v_rep_x");
    Seed("v_rep_x", {{name, value}});
    try {
      repinfo::ExtractRepositories(Root());
      ADD_FAILURE() << name << " " << value.ToString();
    } catch (const VRNError& e) {
      EXPECT_EQ(e.What(), "Cannot extract the value " + name +
                              " of v_rep_x: an entry begins or ends with a blank or holds \",\", "
                              "which the repository ini does not read back");
    }
  }
  // A name may hold commas and blanks inside.
  Root().DeleteSubkey("v_rep_x");
  Seed("v_rep_x", {{"repositoryname", VRNRBValue(List{"Main, Europe"})}});
  EXPECT_EQ(repinfo::ExtractRepositories(Root()).GetKeyValue("v_rep_x", "repositoryname"),
            "Main, Europe");
}

TEST_F(RepositoryStoreTest, RefusedFilesAndClosedTransactionsChangeNothing) {
  Seed("v_rep_old", {{"host", VRNRBValue("old")}});
  std::string before = Dump();
  std::string too_many;
  for (size_t i = 0; i <= repinfo::kMaxRepositories; ++i) too_many += "[r" + std::to_string(i) + "]\n";
  std::string too_wide = "[r]\n";
  for (size_t i = 0; i <= repinfo::kMaxSettingsPerRepository; ++i) too_wide += "k" + std::to_string(i) + " = v\n";
  for (const std::string& text : {too_many, too_wide, std::string("orphan = 1\n[r]\n")}) {
    EXPECT_THROW(Load(text), VRNError);
    EXPECT_EQ(Dump(), before);
  }
  // Files that would store something else than they say, named exactly.
  const std::pair<std::string, std::string> refused[] = {
      {"[r]\nk = 1\n\n[]\nk = 2\n", "The repository ini has a group without a name (\"[]\" on line 4)"},
      {"k = 1\n[r]\n", "The repository ini has settings before its first [repository] line"},
      {"[r]\nA_b = 1\nx = 2\na-B = 3\n",
       "The repository [r] has the keys A_b and a-B, which are both stored as a-B; nothing is "
       "loaded"},
      {"[r]\n1_level_x = 1\nlevel-1-x = 2\n",
       "The repository [r] has the keys 1_level_x and level-1-x, which are both stored as "
       "level-1-x; nothing is loaded"},
  };
  for (const auto& [text, error] : refused) {
    try {
      Load(text);
      ADD_FAILURE() << text;
    } catch (const VRNError& e) {
      EXPECT_EQ(e.What(), error);
    }
    EXPECT_EQ(Dump(), before);
  }

  // Outside a transaction the load refuses its first write.
  Ini ini;
  ini.LoadFromText("[v_rep_new]\nhost = new\n");
  std::ostringstream console;
  VRNRBRootKey root = Root();
  EXPECT_THROW(repinfo::LoadRepositories(ini, root, console), VRNError);
  EXPECT_EQ(Dump(), before);

  // A template keeps its names as written: two of them never meet.
  Load("[v_rep_default]\na_b = 1\na-b = 2\n");
  EXPECT_NE(Dump().find("a_b:list = 1\na-b:list = 2\n"), std::string::npos) << Dump();
}

TEST(RepositoryAttributes, ListsEveryKeyInFileOrderAsWritten) {
  Ini ini;
  ini.LoadFromText("[v_rep_default]\nzeta = 1\n1_level_sort_orders = a\n[v_rep_a]\nzeta = 2\nAlpha = 3\n");
  VrnCfg_LDAPAttributes list("unused");
  repinfo::AddRepositoryAttributes(ini, list);
  EXPECT_EQ(list.ToText(),
            "external_repositories\tzeta\n"
            "external_repositories\t1_level_sort_orders\n"
            "external_repositories\tzeta\n"
            "external_repositories\tAlpha\n");
}

}  // namespace
