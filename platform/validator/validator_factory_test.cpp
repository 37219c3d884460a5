/*
 * Tests the prototype lifecycle against the process-wide factory. Classes appear while a
 * ValidatorPrototypes object lives and vanish when it goes. Copies and clones never register, and
 * a second prototype of a class is refused. A clone keeps the spec it was made from and keeps
 * working after the prototypes are gone.
 */
#include "platform/validator/validator_factory.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/osl/vrn_error.h"
#include "platform/validator/validators.h"

namespace {

TEST(ValidatorFactory, PrototypesRegisterWhileTheyLiveAndOnlyThen) {
  ValidatorFactory* factory = ValidatorFactory::GetInstance();
  // The factory is one process-wide object, so this expects no prototypes to be alive when the
  // test starts.
  EXPECT_TRUE(factory->GetClassNames().empty());
  {
    std::optional<ValidatorPrototypes> prototypes;
    prototypes.emplace();
    const std::vector<std::string> expected = {
        "AlphaNumericCharsValidator", "CleanupCharsValidator", "EmailAddressCharsValidator",
        "HostCharsValidator",         "LimitedStringValidator", "NamesCharsValidator",
        "NumericCharsValidator",      "PasswordCharsValidator", "PathCharsValidator",
        "UserCharsValidator",         "VisualCharsValidator"};
    EXPECT_EQ(factory->GetClassNames(), expected);
    EXPECT_EQ(factory->FindPrototype("NumericCharsValidator"), &prototypes->numeric);
    EXPECT_TRUE(prototypes->numeric.IsPrototype());

    // Clones and copies are not prototypes: releasing them leaves the
    // registration alone, and a second prototype of a class is refused.
    {
      auto clone = factory->Clone({{"validator-type", "NumericCharsValidator"}});
      EXPECT_FALSE(clone->IsPrototype());
      EXPECT_NE(dynamic_cast<NumericCharsValidator*>(clone.get()), nullptr);
      NumericCharsValidator copy(prototypes->numeric);
      EXPECT_FALSE(copy.IsPrototype());
    }
    EXPECT_EQ(factory->FindPrototype("NumericCharsValidator"), &prototypes->numeric);
    // Register throws inside the constructor before prototype_ is set. The base destructor that
    // runs during unwinding therefore does not unregister the first prototype, which the check
    // after the catch confirms.
    try {
      NumericCharsValidator second;
      ADD_FAILURE() << "a second prototype was accepted";
    } catch (const VRNError& e) {
      EXPECT_EQ(e.What(), "A prototype of NumericCharsValidator is already registered");
    }
    EXPECT_EQ(factory->FindPrototype("NumericCharsValidator"), &prototypes->numeric);

    // A validator made before the prototypes go lives on after them.
    auto survivor = factory->Clone({{"validator-type", "LimitedStringValidator"},
                                    {"chars-limit", "2"},
                                    {"set-validator", "AlphaNumericCharsValidator"}});
    // Destroying the prototypes unregisters each of them. The survivor owns its own clone of the
    // inner validator, so with limit 2 it still accepts "a1" and refuses "a_" for its underscore.
    prototypes.reset();
    EXPECT_TRUE(factory->GetClassNames().empty());
    EXPECT_TRUE(survivor->IsValid("a1"));
    EXPECT_FALSE(survivor->IsValid("a_"));
  }
  EXPECT_THROW(factory->Clone({{"validator-type", "NumericCharsValidator"}}), VRNError);
}

TEST(ValidatorFactory, ACloneKeepsTheSpecItWasMadeFrom) {
  ValidatorPrototypes prototypes;
  const ValidatorSpec spec = {{"validator-type", "HostCharsValidator"}, {"set-except", ":"}};
  auto v = ValidatorFactory::GetInstance()->Clone(spec);
  EXPECT_EQ(v->GetSpec(), spec);
  EXPECT_TRUE(prototypes.host.GetSpec().empty());
  EXPECT_FALSE(v->IsValid("fe80::1"));
  EXPECT_TRUE(prototypes.host.IsValid("fe80::1"));
  // The factory keeps nothing of what it makes, so the returned handle is the only holder.
  EXPECT_EQ(v.use_count(), 1);
}

}  // namespace
