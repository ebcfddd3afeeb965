#pragma once
// What installing the newest game costs before it starts: the archive's bytes and the disk space
// the install needs, shown in the install dialog, the update button and `quorvalix status`.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "bridge/record.hpp"
#include "feed/checks.hpp"

namespace quorvalix {

struct GameDownloadSize {
  static constexpr std::string_view kContractName = "GameDownloadSize";
  std::string version;              // the release the sizes are of; "" when the feed has none
  std::int64_t downloadBytes = -1;  // the archive's size from the feed; -1 when it does not say
  // An estimate: the archive while it is unpacked, plus what it unpacks to, which only its
  // central directory tells; taken as the archive's size again. -1 with downloadBytes.
  std::int64_t neededBytes = -1;

  static constexpr auto kFields =
      std::tuple{field("version", &GameDownloadSize::version),
                 field("downloadBytes", &GameDownloadSize::downloadBytes),
                 field("neededBytes", &GameDownloadSize::neededBytes)};
};

// The sizes for the archive `check` chose. Thread-safe.
GameDownloadSize gameDownloadSize(const GameVersionCheck& check);

}  // namespace quorvalix
