/*
 * Checks that the temporary folder is the value of TMPDIR, taken without the test making that
 * folder, and /tmp when the variable is unset or empty.
 */
#include <gtest/gtest.h>

#include "platform/temporary_file.hpp"
#include "tests/scoped_environment.hpp"

namespace quorvalix::platform {
namespace {

TEST(TemporaryFolder, IsTmpdirElseTmp) {
  {
    ScopedVariable tmpdir("TMPDIR", "/var/somewhere");
    EXPECT_EQ(temporaryFolder(), "/var/somewhere");
  }
  for (const std::optional<std::string>& unset :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    ScopedVariable tmpdir("TMPDIR", unset);
    EXPECT_EQ(temporaryFolder(), "/tmp");
  }
}

}  // namespace
}  // namespace quorvalix::platform
