// Page messages through the bridge the window hands them to: any message is dropped or answered
// exactly once (the runtime service's calls at once, the bound service's on a thread of their
// own), nothing throws, and what goes back to the page encodes. The table holds operations of
// every parameter kind the launcher binds.
#include <optional>
#include <string>
#include <vector>

#include "bridge/operation_table.hpp"
#include "harness.hpp"
#include "shell/page_bridge.hpp"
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

// A window that does nothing: the fuzzer must never minimise, open or close anything.
class InertWindow final : public NativeWindow {
 public:
  void minimise() override {}
  void openExternally(const std::string&) override {}
  void startDrag() override {}
  void quit() override {}
};

std::size_t count(const std::string& text, std::string_view part) {
  std::size_t found = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view message = fuzzText(data, size);
  static InertWindow window;
  std::string sent;
  {
    PageBridge bridge(&table(), bindRuntime(window), [] {});
    bridge.receive(message);
    bridge.stopCalls([] {});  // waits for a call started on its own thread
    for (PageOutbox::Drained drained = bridge.drain(); !drained.script.empty();
         drained = bridge.drain()) {
      sent += drained.script;
    }
  }
  // A call is answered once; anything else has no caller and gets nothing.
  const std::optional<PageCall> call = decodePageCall(message);
  FUZZ_CHECK(count(sent, "b._settle(") == (call ? 1U : 0U));
  FUZZ_CHECK(count(sent, "b._deliver(") == 0);
  return 0;
}
