#pragma once
// The table of operations that the page may call, by name. Each entry knows its arity and how to
// turn the page's JSON arguments into the operation's parameters, so a bad call is rejected before
// any of the operation's code runs.
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "bridge/json.hpp"
#include "bridge/record.hpp"

namespace quorvalix {

// The outcome of a call as the page sees it: a JSON result (null for none), or an error text.
struct CallOutcome {
  bool ok = false;
  Json value;  // the result, or the error's text as a JSON string

  static CallOutcome success(Json result) { return {true, std::move(result)}; }
  static CallOutcome failure(std::string text) { return {false, Json(std::move(text))}; }
};

// A call whose arguments have been checked and converted; running it runs the operation. Whatever
// the operation throws becomes the failure text.
using PreparedCall = std::function<CallOutcome()>;

namespace detail {

template <class T>
std::string_view jsonTypeName() {
  if constexpr (std::is_same_v<T, bool>)
    return "a boolean";
  else if constexpr (std::is_integral_v<T>)
    return "an integer";
  else if constexpr (std::is_floating_point_v<T>)
    return "a number";
  else if constexpr (std::is_same_v<T, std::string>)
    return "a string";
  else
    return "a value of the expected type";
}

template <class R>
Json encodeResult(R&& result) {
  return Json(std::forward<R>(result));
}

}  // namespace detail

class OperationTable {
 public:
  explicit OperationTable(std::string serviceName) : service_(std::move(serviceName)) {}

  const std::string& service() const { return service_; }

  // Binds `fn`, a callable taking the operation's parameters by value or const reference and
  // returning its result (void for none). Errors are thrown as exceptions.
  template <class... Params, class F>
  void add(std::string name, F fn) {
    const std::string qualified = service_ + "." + name;
    using R = std::invoke_result_t<const F&, const std::decay_t<Params>&...>;
    (describeRecords<std::decay_t<Params>>(records_), ...);
    describeRecords<std::decay_t<R>>(records_);
    entries_[std::move(name)] = Entry{
        sizeof...(Params),
        Signature{{contractTypeName<std::decay_t<Params>>()...},
                  contractTypeName<std::decay_t<R>>()},
        [fn = std::move(fn),
         qualified](const Json& args) -> std::variant<PreparedCall, std::string> {
          return prepare<Params...>(fn, qualified, args, std::index_sequence_for<Params...>{});
        }};
  }

  // Binds a member function of `object`, which must outlive the table.
  template <class Object, class R, class... Params>
  void addMethod(std::string name, Object& object, R (Object::*method)(Params...)) {
    add<std::decay_t<Params>...>(std::move(name),
                                 [&object, method](const std::decay_t<Params>&... params) {
                                   return (object.*method)(params...);
                                 });
  }
  template <class Object, class R, class... Params>
  void addMethod(std::string name, const Object& object, R (Object::*method)(Params...) const) {
    add<std::decay_t<Params>...>(std::move(name),
                                 [&object, method](const std::decay_t<Params>&... params) {
                                   return (object.*method)(params...);
                                 });
  }

  // What the page sees of one operation: its parameter and result types by their TypeScript names.
  struct Signature {
    std::vector<std::string> params;
    std::string result;
  };

  // Every bound operation's signature by name, sorted: the page contract is generated from it.
  std::map<std::string, Signature> signatures() const {
    std::map<std::string, Signature> list;
    for (const auto& [name, entry] : entries_) list.emplace(name, entry.signature);
    return list;
  }

  // Every record the operations take or give, by name: the page contract declares them.
  const RecordContracts& records() const { return records_; }

  // The bound names, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> list;
    for (const auto& [name, entry] : entries_) list.push_back(name);
    return list;
  }

  // Checks the name, the argument count and every argument's conversion. Returns the call ready to
  // run, or the rejection text. Does not run any of the operation's code.
  std::variant<PreparedCall, std::string> prepare(std::string_view name, const Json& args) const;

  // prepare() and run in one step, on the calling thread.
  CallOutcome call(std::string_view name, const Json& args) const;

 private:
  using Preparer = std::function<std::variant<PreparedCall, std::string>(const Json&)>;
  struct Entry {
    std::size_t arity;
    Signature signature;
    Preparer prepare;
  };

  template <class... Params, class F, std::size_t... I>
  static std::variant<PreparedCall, std::string> prepare(const F& fn, const std::string& qualified,
                                                         const Json& args,
                                                         std::index_sequence<I...>) {
    std::tuple<std::decay_t<Params>...> values;
    std::string rejection;
    [[maybe_unused]] auto convertOne = [&](const Json& in, auto& out, std::size_t index) {
      using T = std::decay_t<decltype(out)>;
      if (rejection.empty() && !detail::convertStrictly(in, out)) {
        rejection = qualified + ": argument " + std::to_string(index + 1) + " must be " +
                    std::string(detail::jsonTypeName<T>()) + ", got " + in.dump();
      }
    };
    (convertOne(args[I], std::get<I>(values), I), ...);
    if (!rejection.empty()) return rejection;
    return PreparedCall{[fn, values = std::move(values)]() -> CallOutcome {
      try {
        using R = std::invoke_result_t<const F&, const std::decay_t<Params>&...>;
        if constexpr (std::is_void_v<R>) {
          std::apply(fn, values);
          return CallOutcome::success(nullptr);
        } else {
          return CallOutcome::success(detail::encodeResult(std::apply(fn, values)));
        }
      } catch (const std::exception& e) {
        return CallOutcome::failure(e.what());
      }
    }};
  }

  std::string service_;
  std::map<std::string, Entry, std::less<>> entries_;
  RecordContracts records_;
};

}  // namespace quorvalix
