// Page messages through the shell's decoder and the operation table: any message is dropped or
// decoded, and any call is refused with a text or prepared and run; nothing throws. The table
// holds operations of every parameter kind the launcher binds.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bridge/operation_table.hpp"
#include "harness.hpp"
#include "shell/page_call.hpp"

using namespace quorvalix;

namespace {

const OperationTable& table() {
  static const OperationTable bound = [] {
    OperationTable t{"App"};
    t.add<>("GetInstallDir", [] { return std::string("/games"); });
    t.add<>("DownloadGame", [] {});
    t.add<std::string>("MoveInstallDir", [](const std::string& to) { return to.size(); });
    t.add<std::string, std::string>("SetGameOpt",
                                    [](const std::string& k, const std::string& v) { return k + v; });
    t.add<bool>("SetGpuPreference", [](bool on) { return !on; });
    t.add<std::int64_t>("Wait", [](std::int64_t ms) { return ms; });
    t.add<double>("Scale", [](double factor) { return factor; });
    t.add<Json>("Echo", [](const Json& value) { return value; });
    t.add<std::vector<std::string>>("Many", [](const std::vector<std::string>& list) { return list; });
    t.add<>("Fails", []() -> int { throw std::runtime_error("no"); });
    return t;
  }();
  return bound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<PageCall> call = decodePageCall(fuzzText(data, size));
  if (!call) return 0;
  auto prepared = table().prepare(call->name, call->args);
  if (const auto* refusal = std::get_if<std::string>(&prepared)) {
    FUZZ_CHECK(!refusal->empty());
    return 0;
  }
  const CallOutcome outcome = std::get<PreparedCall>(prepared)();
  FUZZ_CHECK(outcome.ok || outcome.value.is_string());
  // What goes back to the page must encode.
  (void)outcome.value.dump(-1, ' ', false, Json::error_handler_t::replace);
  return 0;
}
