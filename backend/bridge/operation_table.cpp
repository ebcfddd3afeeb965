/*
 * Checks a call in a fixed order (name, list, count, then each argument's conversion) and reports
 * the first failure; call() runs the operation only when prepare() returned a PreparedCall rather
 * than a text.
 */
#include "bridge/operation_table.hpp"

namespace quorvalix {

std::variant<PreparedCall, std::string> OperationTable::prepare(std::string_view name,
                                                                const Json& args) const {
  const auto it = entries_.find(name);
  if (it == entries_.end()) return "unknown operation: " + service_ + "." + std::string(name);
  if (!args.is_array()) return service_ + "." + std::string(name) + ": arguments must be a list";
  const Entry& entry = it->second;
  // The entry reads args[0] to args[arity - 1] without a bounds check, so the count must match
  // first.
  if (args.size() != entry.arity) {
    return service_ + "." + std::string(name) + " takes " + std::to_string(entry.arity) +
           (entry.arity == 1 ? " argument" : " arguments") + ", got " + std::to_string(args.size());
  }
  return entry.prepare(args);
}

CallOutcome OperationTable::call(std::string_view name, const Json& args) const {
  auto prepared = prepare(name, args);
  if (auto* rejection = std::get_if<std::string>(&prepared))
    return CallOutcome::failure(*rejection);
  return std::get<PreparedCall>(prepared)();
}

}  // namespace quorvalix
