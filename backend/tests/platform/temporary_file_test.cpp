#include "platform/temporary_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "tests/scoped_environment.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix::platform {
namespace {

TEST(TemporaryFolder, IsTmpdirElseTmp) {
  {
    ScopedVariable tmpdir("TMPDIR", "/var/somewhere");
    EXPECT_EQ(temporaryFolder(), "/var/somewhere");
  }
  for (const std::optional<std::string>& unset : {std::optional<std::string>(), std::optional<std::string>("")}) {
    ScopedVariable tmpdir("TMPDIR", unset);
    EXPECT_EQ(temporaryFolder(), "/tmp");
  }
}

TEST(TemporaryFile, IsNewInTheTemporaryFolderAndGoneUnlessKept) {
  TempFolder folder;
  ScopedVariable tmpdir("TMPDIR", folder.path().string());
  const mode_t oldMask = ::umask(022);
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
    EXPECT_EQ(fs::status(dropped).permissions(), fs::perms(0644));

    first.write("first ");
    first.write(std::string(100'000, 'x'));
    first.close();
    first.close();
    EXPECT_EQ(first.readBack(), "first " + std::string(100'000, 'x'));
    second.write("kept");
    second.keep();
  }
  ::umask(oldMask);
  EXPECT_FALSE(fs::exists(dropped));
  EXPECT_EQ(readFile(kept), "kept");  // closed and left whole
}

TEST(TemporaryFile, FailsWithTheSystemsTextWhenTheFolderIsMissing) {
  TempFolder folder;
  ScopedVariable tmpdir("TMPDIR", (folder.path() / "missing").string());
  try {
    TemporaryFile file("quorvalix-", ".zip");
    ADD_FAILURE() << "made " << file.path();
  } catch (const std::runtime_error& e) {
    const std::string text = e.what();
    EXPECT_EQ(text.rfind("open " + (folder.path() / "missing" / "quorvalix-").string(), 0), 0u)
        << text;
    EXPECT_NE(text.find(".zip: No such file or directory"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace quorvalix::platform
