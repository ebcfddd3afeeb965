/*
 * Runs three path functions over tables of inputs and expected results: tidying a path, testing
 * whether one lies within another, and placing an archive entry under a base folder. A failing row
 * prints its inputs.
 */
#include "install/paths.hpp"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

TEST(InstallPaths, CleaningIsTextual) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/p/Game/", "/home/p/Game"},
      {"/home/p//Game/./bin/..", "/home/p/Game"},
      {"/", "/"},
      {"/../..", "/"},
      {"relative/dir/", "relative/dir"},
  };
  // Path equality compares components, and a trailing slash adds an empty one, so a slash left in
  // place would fail here.
  for (const auto& [in, out] : cases) EXPECT_EQ(cleanPath(in), fs::path(out)) << in;
}

TEST(InstallPaths, InsideMeansWholeComponents) {
  struct Case {
    const char* base;
    const char* path;
    bool inside;
  };
  // The row with ".." starts with the base's text but resolves to /home/p/Other, so the path must
  // be tidied before comparing.
  const Case cases[] = {
      {"/home/p/Game", "/home/p/Game", true},
      {"/home/p/Game", "/home/p/Game/", true},
      {"/home/p/Game", "/home/p/Game/Saves/a.sav", true},
      {"/home/p/Game", "/home/p/Game2", false},  // a sibling that shares the prefix
      {"/home/p/Game", "/home/p", false},
      {"/home/p/Game", "/home/p/Game/../Other", false},
      {"/", "/anything/at/all", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isSameOrInside(c.base, c.path), c.inside) << c.base << " ~ " << c.path;
  }
}

TEST(InstallPaths, ArchiveEntriesStayInsideTheBase) {
  struct Case {
    const char* base;
    const char* entry;
    const char* target;  // "" when refused
  };
  // An entry may climb as long as it ends inside: a/../b.txt returns to /g, while
  // Data/../../evil.txt goes one level above it.
  const Case cases[] = {
      {"/g", "Data/Map001.rxdata", "/g/Data/Map001.rxdata"},
      {"/g", "Audio/", "/g/Audio"},
      {"/g", "a/../b.txt", "/g/b.txt"},
      {"/g", "/etc/passwd", "/g/etc/passwd"},  // counts from the base, as stored names do
      {"/g", "../evil.txt", ""},
      {"/g", "Data/../../evil.txt", ""},
      {"/g", "../g2/evil.txt", ""},
      {"/", "Game/readme.txt", "/Game/readme.txt"},  // a root-like base accepts its entries
  };
  for (const Case& c : cases) {
    EXPECT_EQ(archiveTarget(c.base, c.entry), fs::path(c.target)) << c.base << " + " << c.entry;
  }
}

}  // namespace
}  // namespace quorvalix
