// The command line program: the launcher's work without its window, on the same back end.
#include <string>

#include "cli/commands.hpp"
#include "cli/launcher_manifest.hpp"
#include "core/launcher_version.hpp"

int main(int argc, char** argv) {
  return quorvalix::cli::runCommandLine(
      argc, argv, quorvalix::parseLauncherVersion(quorvalix::cli::launcherManifest()));
}
