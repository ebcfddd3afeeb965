/*
 * Tells which device holds a folder and how many bytes are free there, throwing when either query
 * fails.
 */
#include "platform/disk_space.hpp"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include "platform/posix/os_error.hpp"

namespace quorvalix::platform {

DiskSpace diskSpace(const std::filesystem::path& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) throwErrno("stat " + folder.string());
  struct statvfs space {};
  if (::statvfs(folder.c_str(), &space) != 0) throwErrno("statvfs " + folder.string());
  // f_bavail omits blocks reserved for root and counts in f_frsize units: 1000 of 4096 give
  // 4096000 bytes.
  return {std::to_string(static_cast<unsigned long long>(status.st_dev)),
          static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize};
}

}  // namespace quorvalix::platform
