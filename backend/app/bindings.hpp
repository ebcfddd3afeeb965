#pragma once
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "bridge/operation_table.hpp"

namespace quorvalix {

inline constexpr std::string_view kAppServiceName = "App";

// The one table of operations the page may call on `app`; nothing else of App is reachable.
OperationTable bindApp(App& app);

// One event the page may subscribe to: its name and its payload record's members, in order (none
// for an event without payload).
struct EventContract {
  std::string_view name;
  std::vector<std::string_view> payloadMembers;
};

// Every event App's modules emit, each named where it is emitted.
std::vector<EventContract> appEvents();

}  // namespace quorvalix
