/*
 * Parses a page message into a PageCall, giving nothing at the first field that does not fit.
 */
#include "shell/page_call.hpp"

namespace quorvalix {

namespace {

// The member's text, "" when it is missing, nothing when it is there but not a string.
std::optional<std::string> textMember(const Json& object, const char* key) {
  const auto member = object.find(key);
  if (member == object.end()) return std::string();
  if (!member->is_string()) return std::nullopt;
  return member->get<std::string>();
}

}  // namespace

std::optional<PageCall> decodePageCall(std::string_view text) {
  // With exceptions off, bad JSON comes back as a discarded value, which is no object and fails
  // the next test.
  const Json request = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!request.is_object()) return std::nullopt;
  // A missing kind reads as "" and a non-string one as nullopt; neither equals "call".
  if (textMember(request, "kind") != "call") return std::nullopt;
  const auto id = request.find("id");
  // 7 passes; 7.0 is parsed as a float and refused.
  if (id == request.end() || !id->is_number_integer()) return std::nullopt;
  auto service = textMember(request, "service");
  auto name = textMember(request, "name");
  if (!service || !name) return std::nullopt;
  const auto args = request.find("args");
  return PageCall{id->get<std::int64_t>(), std::move(*service), std::move(*name),
                  args == request.end() ? Json::array() : *args};
}

}  // namespace quorvalix
