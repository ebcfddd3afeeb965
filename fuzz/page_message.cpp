// Page messages through the bridge the window hands them to: any message is dropped or answered
// exactly once (the runtime service's calls at once, the bound service's on a thread of their
// own), nothing throws, and what goes back to the page encodes. The table holds operations of
// every parameter kind the launcher binds.
#include <array>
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
    t.add<std::string, std::string>(
        "SetGameOpt", [](const std::string& k, const std::string& v) { return k + v; });
    t.add<bool>("SetGpuPreference", [](bool on) { return !on; });
    t.add<std::int64_t>("Wait", [](std::int64_t ms) { return ms; });
    t.add<double>("Scale", [](double factor) { return factor; });
    t.add<Json>("Echo", [](const Json& value) { return value; });
    t.add<std::vector<std::string>>("Many",
                                    [](const std::vector<std::string>& list) { return list; });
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

// What a drained script carries, decoded: the event batches and the answers, in order.
struct Sent {
  std::vector<Json> batches;
  std::vector<std::array<Json, 3>> answers;  // call id, ok, value
};

// The length of the JSON value at the start of `text`, up to the comma or parenthesis that ends
// it outside any string and bracket; nothing when it has no end.
std::optional<std::size_t> valueLength(std::string_view text) {
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (depth == 0 && (c == ',' || c == ')')) {
      return i;
    }
  }
  return std::nullopt;
}

// Decodes the outbox's script by its grammar, "((b)=>{if(!b)return;" then b._deliver(batch); and
// b._settle(id,ok,value); calls, then the closing; each argument must parse as JSON. Whatever
// does not fit the grammar fails the check: the page would run something else.
Sent decode(std::string_view script) {
  Sent sent;
  constexpr std::string_view kHead = "((b)=>{if(!b)return;", kTail = "})(window.quorvalix);void 0";
  if (script.empty()) return sent;
  FUZZ_CHECK(script.starts_with(kHead) && script.ends_with(kTail));
  std::string_view rest = script.substr(kHead.size(), script.size() - kHead.size() - kTail.size());
  const auto argument = [&rest](char after) {
    const std::optional<std::size_t> length = valueLength(rest);
    FUZZ_CHECK(length && rest[*length] == after);
    Json value = Json::parse(rest.substr(0, *length), nullptr, false);
    FUZZ_CHECK(!value.is_discarded());
    rest.remove_prefix(*length + 1);
    return value;
  };
  while (!rest.empty()) {
    if (rest.starts_with("b._deliver(")) {
      rest.remove_prefix(11);
      sent.batches.push_back(argument(')'));
    } else {
      FUZZ_CHECK(rest.starts_with("b._settle("));
      rest.remove_prefix(10);
      Json id = argument(',');
      Json ok = argument(',');
      sent.answers.push_back({std::move(id), std::move(ok), argument(')')});
    }
    FUZZ_CHECK(rest.starts_with(";"));
    rest.remove_prefix(1);
  }
  return sent;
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
  // A call is answered once, under its own id; anything else has no caller and gets nothing. No
  // operation of the table emits an event.
  const std::optional<PageCall> call = decodePageCall(message);
  const Sent decoded = decode(sent);
  FUZZ_CHECK(decoded.answers.size() == (call ? 1U : 0U));
  if (call) FUZZ_CHECK(decoded.answers[0][0] == Json(call->id));
  FUZZ_CHECK(decoded.batches.empty());
  return 0;
}
