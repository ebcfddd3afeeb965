/*
 * Checks where the user's folders are looked up and how folders are made, against real directories
 * and a changed environment. Each test points the environment variables or paths at values of its
 * own, calls the platform functions and compares the resulting path, mode or error text.
 * Environment variables and the umask belong to the whole process, so the tests change them only
 * around the calls that need them.
 */
#include "platform/folders.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "tests/scoped_environment.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix::platform {
namespace {

// Successive rows change the variables within one process, so an answer remembered from an earlier
// row would fail a later one.
TEST(UserFolders, ComeFromTheEnvironmentOnEveryCall) {
  using Value = std::optional<std::string>;
  struct Case {
    Value xdgConfigHome, xdgCacheHome, home;
    std::string appData, cache, profile;  // expected path, or the error text
  };
  const std::string neither = "neither XDG_CONFIG_HOME nor HOME environment variable is defined";
  const std::string neitherCache =
      "neither XDG_CACHE_HOME nor HOME environment variable is defined";
  const std::string noHome = "HOME environment variable is not defined";
  // The three folders are judged separately. In the row with only XDG_CONFIG_HOME usable, the
  // configuration folder is still found while the cache and profile folders each fail with their
  // own text.
  const Case cases[] = {
      {"/xdg/config", "/xdg/cache", "/home/ada", "/xdg/config", "/xdg/cache", "/home/ada"},
      {std::nullopt, std::nullopt, "/home/ada", "/home/ada/.config", "/home/ada/.cache",
       "/home/ada"},
      // empty counts as undefined
      {"", "", "/home/ada", "/home/ada/.config", "/home/ada/.cache", "/home/ada"},
      // relative is invalid
      {"relative/config", "relative/cache", "/home/ada", "/home/ada/.config", "/home/ada/.cache",
       "/home/ada"},
      {"/xdg/config", "/xdg/cache", std::nullopt, "/xdg/config", "/xdg/cache", noHome},
      {"/xdg/config", std::nullopt, "", "/xdg/config", neitherCache, noHome},
      {std::nullopt, std::nullopt, std::nullopt, neither, neitherCache, noHome},
  };
  // Folds a returned path and a thrown error into one string, so a row can state either outcome in
  // the same field.
  auto answer = [](auto folder) {
    try {
      return folder().string();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
  };
  for (const Case& c : cases) {
    ScopedVariable xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
    ScopedVariable xdgCache("XDG_CACHE_HOME", c.xdgCacheHome);
    ScopedVariable home("HOME", c.home);
    const std::string shown = c.xdgConfigHome.value_or("(unset)") + " " +
                              c.xdgCacheHome.value_or("(unset)") + " " + c.home.value_or("(unset)");
    EXPECT_EQ(answer(applicationDataFolder), c.appData) << shown;
    EXPECT_EQ(answer(cacheFolder), c.cache) << shown;
    EXPECT_EQ(answer(userProfileFolder), c.profile) << shown;
  }
}

TEST(MakeFolders, MakesMissingParentsWith0755AndAcceptsExistingFolders) {
  TempFolder temp;
  // With a usual mask of 022, a request for 0777 would also show up as 0755 and the check below
  // could not tell the two apart.
  const mode_t oldMask = ::umask(0);  // the mode asked for shows unmasked
  const fs::path deep = temp.path() / "a" / "b c" / "d";
  makeFolders(deep);
  makeFolders(deep);                                  // already there
  makeFolders(temp.path() / "a" / "b c" / "e" / "");  // trailing separator
  ::umask(oldMask);
  EXPECT_TRUE(fs::is_directory(temp.path() / "a" / "b c" / "e"));
  // The parents made on the way are checked as well as the last folder. The 07777 mask drops the
  // file type from st_mode but keeps the setuid, setgid and sticky bits, so a stray one would
  // show.
  for (const fs::path& folder : {temp.path() / "a", temp.path() / "a" / "b c", deep}) {
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u) << folder;
  }
}

TEST(MakeFolders, FailsWithTheSystemErrorWhenAFileIsInTheWay) {
  TempFolder temp;
  writeFile(temp.path() / "file", "x");
  // The file blocks once as the last part of the path and once as a parent; both give the same
  // text.
  for (const fs::path& folder : {temp.path() / "file", temp.path() / "file" / "sub" / "deeper"}) {
    try {
      makeFolders(folder);
      ADD_FAILURE() << "made " << folder;
    } catch (const std::exception& e) {
      // The entry in the way is named, not the folder asked for.
      EXPECT_EQ(std::string(e.what()),
                "mkdir " + (temp.path() / "file").string() + ": Not a directory");
    }
  }
  EXPECT_EQ(readFile(temp.path() / "file"), "x");
}

TEST(PrivateRuntimeFolder, IsTheUsersOwnOrRefused) {
  TempFolder temp;
  const ScopedVariable tmp{"TMPDIR", temp.path().string()};
  // The fallback name carries the effective user id, which keeps users sharing one temporary
  // folder apart.
  const fs::path own = temp.path() / ("quorvalix-launcher-" + std::to_string(::geteuid()));
  {
    const ScopedVariable runtime{"XDG_RUNTIME_DIR", (temp.path() / "run").string()};
    fs::create_directory(temp.path() / "run");
    EXPECT_EQ(privateRuntimeFolder(), temp.path() / "run" / "quorvalix-launcher");
    EXPECT_TRUE(fs::is_directory(temp.path() / "run" / "quorvalix-launcher"));
  }
  // From here on the runtime folder is undefined, so the answer comes from TMPDIR.
  const ScopedVariable noRuntime{"XDG_RUNTIME_DIR", std::nullopt};
  EXPECT_EQ(privateRuntimeFolder(), own);
  struct stat info {};
  ASSERT_EQ(::stat(own.c_str(), &info), 0);
  // No access for group or others, unlike the 0755 of makeFolders.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(privateRuntimeFolder(), own);  // already there

  // Someone else's making: a folder others may write to, or a link to elsewhere.
  ASSERT_EQ(::chmod(own.c_str(), 0777), 0);
  EXPECT_THROW(privateRuntimeFolder(), std::runtime_error);
  // The folder is still empty, so a plain remove succeeds and frees the name for the link.
  fs::remove(own);
  fs::create_directory(temp.path() / "elsewhere");
  fs::create_directory_symlink(temp.path() / "elsewhere", own);
  EXPECT_THROW(privateRuntimeFolder(), std::runtime_error);
}

}  // namespace
}  // namespace quorvalix::platform
