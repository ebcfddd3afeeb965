/*
 * Builds the page's side of the contract from two lists: the operations it may call and the events
 * it may receive. bindApp walks the operation list once, and addMethod reads arity, parameter
 * types and result type from each member pointer, so a signature changed in App needs no edit
 * here. appEvents pairs each event name with its payload's type and adds the records involved to a
 * map the caller owns.
 */
#include "app/bindings.hpp"

#include <tuple>

#include "game/compatibility.hpp"
#include "game/processes.hpp"
#include "install/events.hpp"
#include "selfupdate/events.hpp"

namespace quorvalix {

namespace {

// Method differs with each signature, so the list below has to be a tuple rather than an array.
template <class Method>
struct Bound {
  const char* name;
  Method method;
};
template <class Method>
Bound(const char*, Method) -> Bound<Method>;

// The one list of the operations the page may call on App. Everything else of the page contract
// (names, argument types, results) is read from the table it makes.
constexpr auto kAppOperations = std::make_tuple(
    Bound{"GetLauncherVersion", &App::GetLauncherVersion},
    Bound{"GetInstallDir", &App::GetInstallDir}, Bound{"GetGameVersion", &App::GetGameVersion},
    Bound{"DownloadGame", &App::DownloadGame},
    Bound{"DownloadGameVersion", &App::DownloadGameVersion},
    Bound{"MoveInstallDir", &App::MoveInstallDir}, Bound{"UninstallGame", &App::UninstallGame},
    Bound{"VerifyGameFiles", &App::VerifyGameFiles},
    Bound{"RepairGameFiles", &App::RepairGameFiles},
    Bound{"OpenInstallFolder", &App::OpenInstallFolder},
    Bound{"SelectInstallFolder", &App::SelectInstallFolder}, Bound{"LaunchGame", &App::LaunchGame},
    Bound{"StopGame", &App::StopGame}, Bound{"IsGameRunning", &App::IsGameRunning},
    Bound{"GetGameOpts", &App::GetGameOpts}, Bound{"SetGameOpt", &App::SetGameOpt},
    Bound{"ResetGameOptsDefaults", &App::ResetGameOptsDefaults},
    Bound{"GetCompatibilityLayers", &App::GetCompatibilityLayers},
    Bound{"SetCompatibilityLayer", &App::SetCompatibilityLayer},
    Bound{"SelectCompatibilityLayerFolder", &App::SelectCompatibilityLayerFolder},
    Bound{"GetGPUs", &App::GetGPUs}, Bound{"GetGpuPreference", &App::GetGpuPreference},
    Bound{"SetGpuPreference", &App::SetGpuPreference},
    Bound{"GetGameReleases", &App::GetGameReleases},
    Bound{"GetLauncherReleases", &App::GetLauncherReleases},
    Bound{"GetGameVersionCheck", &App::GetGameVersionCheck},
    Bound{"GetLauncherVersionCheck", &App::GetLauncherVersionCheck},
    Bound{"UpdateLauncher", &App::UpdateLauncher},
    Bound{"GetDownloadSpeedLimit", &App::GetDownloadSpeedLimit},
    Bound{"SetDownloadSpeedLimit", &App::SetDownloadSpeedLimit},
    Bound{"GetGameDownloadSize", &App::GetGameDownloadSize});

// A void payload needs no special case: describeRecords adds nothing for it and contractTypeName
// gives "null". The result keeps name as a view, so the text must outlive it, as the event
// constants do.
template <class Payload>
EventContract eventOf(std::string_view name, RecordContracts& records) {
  describeRecords<Payload>(records);
  return {name, contractTypeName<Payload>()};
}

}  // namespace

OperationTable bindApp(App& app) {
  OperationTable table{std::string(kAppServiceName)};
  // Each entry keeps a reference to app, so app must outlive the table and the calls prepared from
  // it. Entries are stored by name: a name listed twice would silently keep the later method.
  std::apply([&](const auto&... bound) { (table.addMethod(bound.name, app, bound.method), ...); },
             kAppOperations);
  return table;
}

std::vector<EventContract> appEvents(RecordContracts& records) {
  // A record already in the map is left as it is, so payloads may share records.
  return {eventOf<DownloadProgress>(kDownloadProgressEvent, records),
          eventOf<DownloadPlan>(kDownloadPlanEvent, records),
          eventOf<MigrationProgress>(kMigrationProgressEvent, records),
          eventOf<VerifyProgress>(kVerifyProgressEvent, records),
          eventOf<LauncherUpdateProgress>(kLauncherUpdateProgressEvent, records),
          eventOf<void>(kGameExitedEvent, records),
          eventOf<void>(kGamePreparingEvent, records)};
}

}  // namespace quorvalix
