#pragma once
// What installing the newest game costs before it starts: the archive's bytes and the disk space
// the install needs, shown in the install dialog, the update button and `quorvalix status`.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/json.hpp"
#include "feed/checks.hpp"

namespace quorvalix {

struct GameDownloadSize {
  static constexpr std::string_view kContractName =
      "GameDownloadSize";           // its name in the page contract
  std::string version;              // the release the sizes are of; "" when the feed has none
  std::int64_t downloadBytes = -1;  // the archive's size from the feed; -1 when it does not say
  // An estimate: the archive while it is unpacked, plus what it unpacks to, which only its
  // central directory tells; taken as the archive's size again. -1 with downloadBytes.
  std::int64_t neededBytes = -1;

  static constexpr std::array<std::string_view, 3> kMembers{"version", "downloadBytes",
                                                            "neededBytes"};
};

void to_json(Json& json, const GameDownloadSize& size);

// The sizes for the archive `check` chose. Thread-safe.
GameDownloadSize gameDownloadSize(const GameVersionCheck& check);

}  // namespace quorvalix
