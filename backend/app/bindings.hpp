#pragma once
#include "app/app.hpp"
#include "bridge/operation_table.hpp"

namespace quorvalix {

inline constexpr std::string_view kAppServiceName = "App";

// The one table of operations the page may call on `app`; nothing else of App is reachable.
OperationTable bindApp(App& app);

}  // namespace quorvalix
