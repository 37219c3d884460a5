/*
 * Checks that names holding "password" or "secret" in any case are secret and that only their
 * values are masked.
 */
#include "text/secret_name.h"

#include <gtest/gtest.h>

// "passwd", "secre" and "pass word" fail because the whole word must appear with no gap.
TEST(SecretName, NamesThatHoldPasswordOrSecretInAnyCase) {
  struct Case {
    const char* name;
    bool secret;
  } cases[] = {
      {"password", true},     {"AdminPassword", true}, {"db_PASSWORD_2", true},
      {"ClientSecret", true}, {"secret", true},        {"SeCrEt-key", true},
      {"passwd", false},      {"secre", false},        {"user", false},
      {"", false},            {"pass word", false},    {"s", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSecretName(c.name), c.secret) << c.name;
}

TEST(SecretName, ShownValueMasksOnlySecretNames) {
  EXPECT_EQ(ShownValue("ProxyPassword", "hunter2"), "*****");
  EXPECT_EQ(ShownValue("ProxyUser", "hunter2"), "hunter2");
  // An empty value under a plain name stays empty and is not masked.
  EXPECT_EQ(ShownValue("x", ""), "");
}
