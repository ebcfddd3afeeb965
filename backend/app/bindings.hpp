#pragma once
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "bridge/operation_table.hpp"

namespace quorvalix {

inline constexpr std::string_view kAppServiceName = "App";

// The one table of operations the page may call on `app`; nothing else of App is reachable.
OperationTable bindApp(App& app);

// One event the page may subscribe to: its name and its payload's type ("null" for an event
// without payload).
struct EventContract {
  std::string_view name;
  std::string payload;
};

// Every event App's modules emit, each named where it is emitted. `records` gets the contract of
// every payload record.
std::vector<EventContract> appEvents(RecordContracts& records);

}  // namespace quorvalix
