// Whether this user may replace the launcher's executable, asked as an ordinary user: the test,
// which runs as root, drops to "nobody" on a thread of its own (raw system calls change only the
// calling thread's credentials) and asks there.
#include "platform/executable.hpp"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

// Used as user id and group id alike, and as the owner in the cases below.
constexpr uid_t kNobody = 65534;

// Gives the answer platform::replaceRefusal has for a caller without root's rights; nullopt means
// the replacement is allowed. The credentials change on a thread that ends here, so the test
// itself stays root and can go on changing owners.
std::optional<std::string> refusalAsNobody(const fs::path& executable) {
  std::optional<std::string> answer;
  std::string failure;
  std::thread([&] {
    // The order matters: groups and group ids go first, because once the user id is given up the
    // thread no longer has the right to change them. Clearing the supplementary groups keeps
    // root's groups from granting access.
    if (::syscall(SYS_setgroups, 0, nullptr) != 0 ||
        ::syscall(SYS_setresgid, kNobody, kNobody, kNobody) != 0 ||
        ::syscall(SYS_setresuid, kNobody, kNobody, kNobody) != 0) {
      failure = "cannot become nobody";
      return;
    }
    answer = platform::replaceRefusal(executable);
  }).join();
  // An exception leaving the thread's function would end the whole process, so the failure travels
  // out as text and is thrown only after the join.
  if (!failure.empty()) throw std::runtime_error(failure);
  return answer;
}

TEST(ReplaceRefusal, AnOrdinaryUserMayReplaceOnlyWhereTheFolderLetsHim) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  TempFolder temp;
  // Nobody has to pass through this folder to reach the case folders; without search permission
  // every case would fail for that reason instead of its own.
  fs::permissions(temp.path(), fs::perms(0755));
  struct Case {
    const char* name;
    fs::perms folderMode;
    uid_t folderOwner, fileOwner;
    const char* refusal;  // what the answer starts with after the folder's path; empty: allowed
  };
  const std::string remedy =
      "; a launcher installed there is updated by the system's package manager (or install it "
      "for this user under ~/.local)";
  const Case cases[] = {
      {"a system folder, as /usr/bin", fs::perms(0755), 0, 0, "may not change"},
      {"a system folder and a file of the user's own", fs::perms(0755), 0, kNobody,
       "may not change"},
      {"the user's own folder, as ~/.local/bin", fs::perms(0755), kNobody, 0, ""},
      {"a folder everybody writes", fs::perms(0777), 0, 0, ""},
      {"a shared sticky folder, someone else's file", fs::perms(01777), 0, 0, "sticky"},
      {"a shared sticky folder, the user's own file", fs::perms(01777), 0, kNobody, ""},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = temp.path() / ("bin " + std::to_string(index++));
    const fs::path launcher = folder / "quorvalix-launcher";
    fs::create_directory(folder);
    writeFile(launcher, "#!/bin/sh\n");
    fs::permissions(launcher, fs::perms(0755));
    ASSERT_EQ(::chown(launcher.c_str(), c.fileOwner, c.fileOwner), 0);
    ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
    // Set explicitly, since the mode from create_directory is narrowed by the umask: under 022 a
    // 0777 folder would come out as 0755 and refuse nobody.
    fs::permissions(folder, c.folderMode);

    const std::optional<std::string> refusal = refusalAsNobody(launcher);
    if (std::string_view(c.refusal).empty()) {
      EXPECT_EQ(refusal, std::nullopt);
    } else if (std::string_view(c.refusal) == "sticky") {
      // With mode 01777 nobody may write to the folder, but the sticky bit leaves replacing a file
      // to the owner of the file or folder. Both are uid 0 in the refused case; in the next one
      // the file is nobody's own, so it is allowed.
      EXPECT_EQ(refusal, "it belongs to another user and its folder " + folder.string() +
                             " lets only a file's owner replace it" + remedy);
    } else {
      EXPECT_EQ(refusal, "this user may not change its folder " + folder.string() + remedy);
    }
    // As root everything is allowed.
    EXPECT_EQ(platform::replaceRefusal(launcher), std::nullopt);
  }
}

TEST(ReplaceRefusal, AMissingFolderOrFileIsAnsweredWithTheSystemsText) {
  TempFolder temp;
  // Folder and file are both missing here, and the answer names the folder; the second check has
  // the folder present and only the file missing.
  EXPECT_EQ(platform::replaceRefusal(temp.path() / "gone" / "quorvalix-launcher"),
            "its folder " + (temp.path() / "gone").string() +
                " cannot be used: No such file or directory");
  EXPECT_EQ(platform::replaceRefusal(temp.path() / "quorvalix-launcher"),
            "it cannot be found: No such file or directory");
}

}  // namespace
}  // namespace quorvalix
