/*
 * Checks the life of a temporary file: made under a new name in the folder the environment gives,
 * written, closed, read back, and removed by its destructor unless keep() was called. Two files
 * with the same prefix and ending live side by side, one dropped and one kept.
 */
#include "platform/temporary_file.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "tests/scoped_environment.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix::platform {
namespace {

TEST(TemporaryFile, IsNewInTheTemporaryFolderAndGoneUnlessKept) {
  TempFolder folder;
  ScopedVariable temporary(kTemporaryFolderVariable, folder.path().string());
  // Fixes the mask so the mode expected below does not depend on the caller's: 0666 less 022 is
  // 0644.
  ScopedUmask mask(022);
  fs::path dropped, kept;
  {
    TemporaryFile first("quorvalix-launcher-update-", ".exe");
    TemporaryFile second("quorvalix-launcher-update-", ".exe");
    dropped = first.path();
    kept = second.path();
    EXPECT_EQ(dropped.parent_path(), folder.path());
    EXPECT_TRUE(std::regex_match(dropped.filename().string(),
                                 std::regex(R"(quorvalix-launcher-update-\d+\.exe)")))
        << dropped;
    EXPECT_NE(dropped, kept);
    if (const auto bits = permissionBits(dropped)) {
      EXPECT_EQ(*bits, fs::perms(0644));
    }

    first.write("first ");
    first.write(std::string(100'000, 'x'));
    first.close();
    // Closing twice must be harmless, and readBack works after it.
    first.close();
    EXPECT_EQ(first.readBack(), "first " + std::string(100'000, 'x'));
    second.write("kept");
    second.keep();
  }
  EXPECT_FALSE(fs::exists(dropped));
  EXPECT_EQ(readFile(kept), "kept");  // closed and left whole
}

TEST(TemporaryFile, FailsWithTheSystemsTextWhenTheFolderIsMissing) {
  TempFolder folder;
  ScopedVariable temporary(kTemporaryFolderVariable, (folder.path() / "missing").string());
  try {
    TemporaryFile file("quorvalix-", ".zip");
    ADD_FAILURE() << "made " << file.path();
  } catch (const std::runtime_error& e) {
    const std::string text = e.what();
    // Only the start and end are compared, because the number between them varies.
    EXPECT_EQ(text.rfind("open " + (folder.path() / "missing" / "quorvalix-").string(), 0), 0u)
        << text;
    EXPECT_TRUE(text.ends_with(".zip: " + missingFolderText())) << text;
  }
}

}  // namespace
}  // namespace quorvalix::platform
