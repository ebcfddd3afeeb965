#pragma once
// Installing the game: install, update and reinstall are one operation.
#include <string_view>

#include "bridge/events.hpp"

namespace quorvalix {

// Downloads the newest game archive of `repo` with "downloading" progress, unpacks it over the
// install folder with "extracting" progress, writes version.txt, fills in missing game options and
// reports "done", all as "install:download-progress". The temporary archive is gone however it
// ends. Thread-safe, but must not overlap another install, move or uninstall.
void downloadGame(EventSink& events, std::string_view apiBase, std::string_view repo);

}  // namespace quorvalix
