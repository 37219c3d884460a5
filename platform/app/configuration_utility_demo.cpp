// A small configuration utility for the frame's tests: every path of
// RunUtility can be reached from its command line.
//   -fail=vrn|store|std|other   Run throws that kind of error
//   -connect                    Run opens the configserver store and prints its path
//   -require                    CheckOptions reports the line incomplete unless -x is given
//   -quiet                      with -require: no message, only the usage
//   -list=a,b                   Run prints the list's tokens, one a line
//   -write=name                 Run connects and creates repository/<name> in
//                               one committed transaction (before -fail)
// Run prints "ran" and the free arguments on standard output. Only -x and
// -connect have usage lines; the other options are on the second list.
#include <iostream>
#include <stdexcept>

#include "platform/app/configuration_utility.h"
#include "platform/rb/key.h"
#include "platform/rb/rb_error.h"

namespace {

class VRNDemoUtility : public VRNConfigurationUtility {
 public:
  static VRNDemoUtility* GetInstance() { return GetInstanceOf<VRNDemoUtility>(); }

  int Run() override {
    if (HasOption("-write")) {
      Connect(false);
      VRNRBTransaction write(GetConnection(), VRNRBTransaction::Kind::kWrite);
      VRNRBRootKey("repository", GetConnection()).CreateSubkey(GetOptionValue("-write"));
      write.Commit();
    }
    const std::string fail = GetOptionValue("-fail");
    if (fail == "vrn") throw VRNError("the demo failed", 0, 12, __FILE__, __LINE__);
    if (fail == "store") throw VRNRBexception("the store is busy");
    if (fail == "std") throw std::runtime_error("a standard error");
    if (fail == "other") throw 42;
    if (HasOption("-connect")) {
      Connect(false);
      std::cout << "connected " << GetConnection().GetStorePath() << '\n';
    }
    std::vector<std::string> list;
    TokenizeOptionValue("-list", list, ",");
    for (const std::string& item : list) std::cout << "item " << item << '\n';
    std::cout << "ran";
    for (const auto& [name, value] : GetCommandLine().Options()) {
      if (name.empty()) std::cout << ' ' << value;
    }
    std::cout << '\n';
    return SUCCEED;
  }

  OptionCheckResult CheckOptions() override {
    if (HasOption("-require") && !HasOption("-x")) {
      return {1, HasOption("-quiet") ? "" : "Missing -x"};
    }
    return {0, ""};
  }

  void AddUsageLines() override {
    static const std::string x_line = "-x=<value> - the value the demo requires";
    static const std::string connect_line = "-connect open the configuration server";
    AddUsageLine(x_line);
    AddUsageLine(connect_line);
    for (const char* option : {"-fail", "-require", "-quiet", "-list", "-write"}) {
      GetSecondOptionList().push_back(option);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  return VRNDemoUtility::GetInstance()->RunUtility(argc, argv, "vrn-cfg-util-demo");
}
