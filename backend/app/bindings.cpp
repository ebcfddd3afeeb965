#include "app/bindings.hpp"

namespace quorvalix {

OperationTable bindApp(App& app) {
  OperationTable table{std::string(kAppServiceName)};
  table.addMethod("GetLauncherVersion", app, &App::GetLauncherVersion);
  return table;
}

}  // namespace quorvalix
