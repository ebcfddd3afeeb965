// The command line program: the launcher's work without its window, on the same back end.
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "cli/launcher_manifest.hpp"
#include "core/launcher_version.hpp"
#include "platform/console.hpp"

int main(int argc, char** argv) {
  // A closed pipe makes writes fail, so the work stops cleanly instead of the process dying.
  quorvalix::platform::letClosedPipesFailWrites();
  quorvalix::platform::useUtf8StandardStreams();
  std::vector<std::string> arguments = quorvalix::platform::utf8Arguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return quorvalix::cli::runCommandLine(
      static_cast<int>(arguments.size()), pointers.data(),
      quorvalix::parseLauncherVersion(quorvalix::cli::launcherManifest()));
}
