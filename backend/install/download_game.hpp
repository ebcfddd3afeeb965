#pragma once
// Installing the game: install, update and reinstall are one operation.
#include <stop_token>
#include <string_view>

#include "bridge/events.hpp"
#include "net/download.hpp"

namespace quorvalix {

// Downloads the newest game archive of `repo` with "downloading" progress, unpacks it over the
// install folder with "extracting" progress, writes version.txt, fills in missing game options and
// reports "done", all as "install:download-progress". The temporary archive is gone however it
// ends. The version marker is removed once the archive reads as a zip, before anything is
// unpacked, and written once unpacking ended, so an installation cut short (stopped, failed) reads
// as not installed rather than as the old version; a download that fails, or brings something
// that is not a zip, leaves the installed game as it was. A broken connection is resumed as
// `resume` says (tests shorten its pauses). A stop request ends the download or the unpacking
// early. Thread-safe, but must not overlap another install, move or uninstall.
void downloadGame(EventSink& events, std::string_view apiBase, std::string_view repo,
                  std::stop_token stop = {}, const net::ResumePolicy& resume = {});

}  // namespace quorvalix
