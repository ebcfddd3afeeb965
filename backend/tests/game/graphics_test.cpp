/*
 * Covers how graphics adapters are named and ranked and how the game's GPU preference is stored.
 * Names come either from query output split into lines or from a PCI bus laid out in a temporary
 * folder, and both are put through sortedByGpuPriority. The preference tests call the bound
 * operations by name and then look at the JSON store on disk, whose keys are executable paths.
 * Since those paths follow the configured install folder, the tests also change that folder and
 * make it impossible to resolve.
 */
#include "game/graphics.hpp"

#include <gtest/gtest.h>

#include "app/bindings.hpp"
#include "platform/gpu_preference.hpp"
#include "platform/posix/graphics_adapters.hpp"
#include "platform/windows/powershell_scripts.hpp"
#include "tests/scoped_environment.hpp"
#include "tests/temp_folder.hpp"

namespace fs = std::filesystem;

namespace quorvalix {
namespace {

TEST(GpuPriority, DedicatedFirstIntegratedLast) {
  // A higher number is listed first: 2 for NVIDIA names, 0 for Intel names and for AMD's plain
  // "Graphics", 1 for the rest, the empty name included.
  const std::pair<const char*, int> cases[] = {
      {"NVIDIA GeForce RTX 3060", 2},
      {"AMD Radeon RX 6700 XT", 1},
      {"Microsoft Basic Display Adapter", 1},
      {"AMD Radeon(TM) Graphics", 0},
      {"Intel(R) UHD Graphics 620", 0},
      {"Intel(R) Arc(TM) A770 Graphics", 0},
      {"NVIDIA RTX A2000 Laptop Graphics", 2},  // NVIDIA is looked for first
      {"nvidia geforce gtx 1650", 2},           // any letter case
      {"Intel Iris Xe", 0},
      {"Mesa \xC4\xB1ntel", 0},  // dotless i is an I in upper case
      {"", 1},
      // The names the PCI ID database gives on Linux.
      {"NVIDIA Corporation GA106 [GeForce RTX 3060 Lite Hash Rate]", 2},
      {"Intel Corporation UHD Graphics 620", 0},
      {"Advanced Micro Devices, Inc. [AMD/ATI] Navi 22 [Radeon RX 6700/6700 XT/6750 XT]", 1},
  };
  for (const auto& [name, priority] : cases) EXPECT_EQ(gpuPriority(name), priority) << name;
}

TEST(GpuList, QueryOutputBecomesNamesByPriorityKeepingTheListedOrderOtherwise) {
  // Holds blank lines, a line of spaces, padding around a name and the same card twice, so that
  // splitting and sorting are checked together.
  const std::string output =
      "\r\nIntel(R) UHD Graphics 620\r\n  AMD Radeon RX 6700 XT \r\n\r\n"
      "Microsoft Basic Display Adapter\r\nNVIDIA GeForce RTX 3060\r\n   \r\n"
      "NVIDIA GeForce RTX 3060\r\n";
  // Two equal cards stay two entries. The Radeon and the Basic Display Adapter both rank 1 and
  // keep the order of the output, so the sort has to be stable.
  EXPECT_EQ(sortedByGpuPriority(platform::windows::outputLines(output)),
            (std::vector<std::string>{"NVIDIA GeForce RTX 3060", "NVIDIA GeForce RTX 3060",
                                      "AMD Radeon RX 6700 XT", "Microsoft Basic Display Adapter",
                                      "Intel(R) UHD Graphics 620"}));
  EXPECT_EQ(platform::windows::outputLines(""), std::vector<std::string>{});
  EXPECT_EQ(platform::windows::outputLines("\r\n \n"), std::vector<std::string>{});
}

// A PCI bus laid out as sysfs does, and a small PCI ID database.
class PciDisplayControllers : public ::testing::Test {
 protected:
  TempFolder temp;
  // Initialised from temp, which therefore has to be declared first.
  fs::path devices = temp.path() / "devices";
  fs::path ids = temp.path() / "pci.ids";

  // Each value gets a line feed, as sysfs writes it, so the reader has to strip it before matching
  // an ID.
  void addDevice(const std::string& address, const std::string& deviceClass,
                 const std::string& vendor, const std::string& device) {
    fs::create_directories(devices / address);
    writeFile(devices / address / "class", deviceClass + "\n");
    writeFile(devices / address / "vendor", vendor + "\n");
    writeFile(devices / address / "device", device + "\n");
  }

  void SetUp() override {
    // Depth gives a line its meaning: no tab for a vendor, one tab for a device, two for a
    // subsystem. The subsystem line under 1f91 and the class section starting with C are there to
    // be passed over, not taken for devices or vendors.
    writeFile(ids,
              "# comment\n"
              "8086  Intel Corporation\n"
              "\t3e92  UHD Graphics 630 (Desktop)\n"
              "\t\t1028 085a  OptiPlex 3070\n"
              "10de  NVIDIA Corporation\n"
              "\t1f91  TU117M [GeForce GTX 1650 Mobile / Max-Q]\n"
              "\t\t10de 1f91  same id as a subsystem, not a device\n"
              "C 03  Display controller\n"
              "\t00  VGA compatible controller\n");
    // Classes that begin with 0x03 are display controllers, so 0x0300, 0x0302 and 0x0380 are
    // listed, and 0x0403 is not.
    addDevice("0000:00:02.0", "0x030000", "0x8086", "0x3e92");
    addDevice("0000:00:1f.3", "0x040300", "0x8086", "0xa348");  // audio, not listed
    addDevice("0000:01:00.0", "0x030200", "0x10de", "0x1f91");
    addDevice("0000:02:00.0", "0x038000", "0x10de", "0x2504");  // device not in the database
    addDevice("0000:03:00.0", "0x030000", "0x1234", "0x1111");  // vendor not in the database
  }
};

TEST_F(PciDisplayControllers, AreListedInBusOrderWithTheirDatabaseNames) {
  // A name falls back step by step: a known vendor with an unknown device gives "Device 2504"
  // after the vendor's name, and an unknown vendor gives both IDs as 1234:1111.
  const std::vector<std::string> expected{
      "Intel Corporation UHD Graphics 630 (Desktop)",
      "NVIDIA Corporation TU117M [GeForce GTX 1650 Mobile / Max-Q]",
      "NVIDIA Corporation Device 2504", "Device 1234:1111"};
  EXPECT_EQ(platform::posix::displayControllerNames(devices, ids), expected);
  // The Intel adapter is first on the bus but ranks 0. Two NVIDIA entries share rank 2, and the
  // one listed earlier wins.
  EXPECT_EQ(sortedByGpuPriority(expected)[0],
            "NVIDIA Corporation TU117M [GeForce GTX 1650 Mobile / Max-Q]");
}

TEST_F(PciDisplayControllers, WithoutDatabaseOrBusTheListStillStands) {
  // Without the database the IDs serve as names, and the audio device is still left out, since its
  // class is read from the bus.
  EXPECT_EQ(platform::posix::displayControllerNames(devices, temp.path() / "missing.ids"),
            (std::vector<std::string>{"Device 8086:3e92", "Device 10de:1f91", "Device 10de:2504",
                                      "Device 1234:1111"}));
  // A bus folder that does not exist gives an empty list, not an error.
  EXPECT_EQ(platform::posix::displayControllerNames(temp.path() / "no-bus", ids),
            std::vector<std::string>{});
}

class GpuPreference : public ::testing::Test {
 protected:
  TempFolder temp;
  // Both variables point into temp, so the store and the default executable path can be worked out
  // below without touching the user's own files.
  ScopedVariable xdg{"XDG_CONFIG_HOME", (temp.path() / "config").string()};
  ScopedVariable home{"HOME", (temp.path() / "home").string()};
  fs::path store = temp.path() / "config" / "QuorvalixLauncher" / "gpu_preferences.json";
  fs::path executable = temp.path() / "home" / "QuorvalixLauncher" / "Game" / "Quorvalix.exe";
  App app{"1.0.4"};
  // Bound to `app`, so it is declared after it.
  OperationTable table = bindApp(app);

  CallOutcome call(const char* name, Json args = Json::array()) { return table.call(name, args); }
  // The store as an unordered object: member order is no part of it.
  nlohmann::json stored() const { return nlohmann::json::parse(readFile(store)); }
};

TEST_F(GpuPreference, SetReplacesTheWholeValueAndClearRemovesIt) {
  EXPECT_EQ(call("GetGpuPreference").value, false);   // no store yet
  EXPECT_TRUE(call("SetGpuPreference", {false}).ok);  // clearing what is not set
  // Clearing a preference that was never set still leaves a store behind, holding an empty object.
  EXPECT_EQ(stored(), nlohmann::json::object());

  fs::create_directories(store.parent_path());
  // Starts from a value with a different setting for this game and an entry for another program,
  // to show what a change replaces and what it keeps.
  writeFile(store, Json{{executable.string(), "SwapEffectUpgradeEnable=1;"},
                        {"/other/Quorvalix.exe", "GpuPreference=2;"}}
                       .dump());
  EXPECT_EQ(call("GetGpuPreference").value, false);
  EXPECT_TRUE(call("SetGpuPreference", {true}).value.is_null());
  // The swap-effect setting is gone, because the whole value is replaced and not merged; the other
  // program's entry is untouched.
  EXPECT_EQ(stored(), (nlohmann::json{{executable.string(), "GpuPreference=2;"},
                                      {"/other/Quorvalix.exe", "GpuPreference=2;"}}));
  EXPECT_EQ(call("GetGpuPreference").value, true);
  EXPECT_EQ(fs::status(store).permissions(), fs::perms(0644));

  EXPECT_TRUE(call("SetGpuPreference", {false}).ok);
  // Clearing removes the key itself instead of leaving an empty value.
  EXPECT_EQ(stored(), (nlohmann::json{{"/other/Quorvalix.exe", "GpuPreference=2;"}}));
  EXPECT_EQ(call("GetGpuPreference").value, false);
}

TEST_F(GpuPreference, ReadsAsSetWhenTheDataHoldsTheMarkAmongOtherSettings) {
  fs::create_directories(store.parent_path());
  // The mark counts wherever it stands in the text and needs no closing semicolon; a value that is
  // not a string reads as not set.
  const std::pair<Json, bool> cases[] = {
      {"SwapEffectUpgradeEnable=1;GpuPreference=2;", true},
      {"GpuPreference=2", true},
      {"GpuPreference=1;", false},
      {2, false},  // not a string
      {nullptr, false},
  };
  for (const auto& [data, set] : cases) {
    writeFile(store, Json{{executable.string(), data}}.dump());
    EXPECT_EQ(call("GetGpuPreference").value, set) << data;
  }
  // A store that cannot be parsed also reads as not set instead of failing the call.
  writeFile(store, "not json");
  EXPECT_EQ(call("GetGpuPreference").value, false);
}

TEST_F(GpuPreference, FollowsTheInstallFolderAndLeavesTheOldPathsValue) {
  EXPECT_TRUE(call("SetGpuPreference", {true}).ok);
  const fs::path moved = temp.path() / "elsewhere" / "Game";
  fs::create_directories(moved);
  // Written after the app was built, yet the next calls follow it, so the folder must not be fixed
  // at construction.
  writeFile(temp.path() / "config" / "QuorvalixLauncher" / "config.json",
            Json{{"installDir", moved.string() + "/"}}.dump());
  EXPECT_EQ(gpuPreferenceExePath(), moved / "Quorvalix.exe");  // the separator is not doubled
  EXPECT_EQ(call("GetGpuPreference").value, false);
  EXPECT_TRUE(call("SetGpuPreference", {true}).ok);
  // The key is the executable's path, so setting the preference at the new place adds an entry and
  // leaves the old one.
  EXPECT_EQ(stored(), (nlohmann::json{{executable.string(), "GpuPreference=2;"},
                                      {(moved / "Quorvalix.exe").string(), "GpuPreference=2;"}}));
}

TEST_F(GpuPreference, AFailedResolveOfTheInstallFolderIsTheError) {
  // A plain file where a parent folder is needed makes creating the install folder fail.
  writeFile(temp.path() / "file", "");
  fs::create_directories(store.parent_path());
  writeFile(store.parent_path() / "config.json",
            Json{{"installDir", (temp.path() / "file" / "game").string()}}.dump());
  // The four operations depend on the install folder for different purposes, and each must report
  // the failure instead of a default such as false.
  for (const char* name : {"GetGpuPreference", "GetGameOpts", "IsGameRunning", "StopGame"}) {
    const CallOutcome outcome = call(name);
    EXPECT_FALSE(outcome.ok) << name;
    // The message names the part of the path that is not a folder, not the full install folder
    // below it.
    EXPECT_EQ(outcome.value, "mkdir " + (temp.path() / "file").string() + ": Not a directory")
        << name;
  }
}

TEST(GpuList, TheBoundListIsAnArrayEvenWhenEmpty) {
  // This machine's own bus, through the bound operation: a list, possibly empty, never null.
  App app{"1.0.4"};
  const CallOutcome outcome = bindApp(app).call("GetGPUs", Json::array());
  // A failed outcome carries its error text in `value`, so that is what gets printed.
  ASSERT_TRUE(outcome.ok) << outcome.value;
  EXPECT_TRUE(outcome.value.is_array());
}

}  // namespace
}  // namespace quorvalix
