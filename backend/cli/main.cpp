// The command line program: the launcher's work without its window, on the same back end.
#include <string>

#include "cli/commands.hpp"
#include "cli/launcher_manifest.hpp"
#include "core/launcher_version.hpp"
#include "platform/console.hpp"

int main(int argc, char** argv) {
  // A closed pipe makes writes fail, so the work stops cleanly instead of the process dying.
  quorvalix::platform::letClosedPipesFailWrites();
  return quorvalix::cli::runCommandLine(
      argc, argv, quorvalix::parseLauncherVersion(quorvalix::cli::launcherManifest()));
}
