#pragma once
// Records that cross the bridge, each declared once: a struct with a name for the page contract
// (`kContractName`) and a field table (`kFields`) that lists, in the order they travel, each
// member's JSON name, its member pointer and whether it goes to the page. The JSON the page
// receives, the TypeScript interface it types it with and the shape it checks it against are all
// read from that table, so a member renamed here is renamed everywhere or the page fails to build.
//
//   struct DownloadProgress {
//     static constexpr std::string_view kContractName = "DownloadProgress";
//     std::string stage;
//     std::int64_t percent = 0;
//     static constexpr auto kFields =
//         std::tuple{textField("stage", &DownloadProgress::stage, "downloading|extracting|done"),
//                    field("percent", &DownloadProgress::percent)};
//   };
//
// Everything here is constant or works on its arguments only: thread-safe.
#include <concepts>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "bridge/json.hpp"

namespace quorvalix {

// Whether a member travels to the page.
enum class ToPage {
  Always,
  WhenNotEmpty,  // left out while empty; optional on the page
  Never,         // kept for the back end's own use
};

template <class Record, class Member>
struct Field {
  std::string_view name;  // the JSON member's name
  Member Record::*member;
  ToPage toPage = ToPage::Always;
  std::string_view oneOf{};  // for text: the values it may hold, separated by "|"; empty for any
};

template <class Record, class Member>
constexpr Field<Record, Member> field(std::string_view name, Member Record::*member,
                                      ToPage toPage = ToPage::Always) {
  return {name, member, toPage};
}

// A text member that holds one of a few values, "|"-separated: the page types it as their union.
template <class Record>
constexpr Field<Record, std::string> textField(std::string_view name, std::string Record::*member,
                                               std::string_view oneOf) {
  return {name, member, ToPage::Always, oneOf};
}

template <class T>
concept BridgeRecord = requires {
  { T::kContractName } -> std::convertible_to<std::string_view>;
  T::kFields;
};

namespace detail {

template <class T>
inline constexpr bool isVector = false;
template <class T, class A>
inline constexpr bool isVector<std::vector<T, A>> = true;
template <class T>
inline constexpr bool isStringMap = false;
template <class T, class C, class A>
inline constexpr bool isStringMap<std::map<std::string, T, C, A>> = true;

// Strict conversion: a JSON string never becomes a number, nor a number a boolean.
template <class T>
bool convertStrictly(const Json& in, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!in.is_boolean()) return false;
    out = in.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    if (!in.is_number_integer()) return false;
    out = in.get<T>();
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!in.is_number()) return false;
    out = in.get<T>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!in.is_string()) return false;
    out = in.get<std::string>();
  } else if constexpr (std::is_same_v<T, Json>) {
    out = in;
  } else {
    try {
      out = in.get<T>();
    } catch (const Json::exception&) {
      return false;
    }
  }
  return true;
}

template <class T>
bool isEmptyMember(const T& value) {
  if constexpr (requires { value.empty(); })
    return value.empty();
  else
    return false;
}

}  // namespace detail

// The record as the page receives it: its members in the table's order.
template <BridgeRecord T>
void to_json(Json& json, const T& record) {
  json = Json::object();
  std::apply(
      [&](const auto&... fields) {
        auto write = [&](const auto& f) {
          const auto& value = record.*(f.member);
          if (f.toPage == ToPage::Never) return;
          if (f.toPage == ToPage::WhenNotEmpty && detail::isEmptyMember(value)) return;
          json[std::string(f.name)] = value;
        };
        (write(fields), ...);
      },
      T::kFields);
}

// The record back from the JSON the page receives, for readers on the back end's side (the
// command line's view of the events). A member that is missing or of another type keeps its
// default; a list keeps the records it holds that are objects.
template <BridgeRecord T>
T recordFromJson(const Json& json);

namespace detail {

template <class T>
bool readMember(const Json& in, T& out) {
  if constexpr (BridgeRecord<T>) {
    if (!in.is_object()) return false;
    out = recordFromJson<T>(in);
  } else if constexpr (isVector<T>) {
    if constexpr (BridgeRecord<typename T::value_type>) {
      if (!in.is_array()) return false;
      out.clear();
      for (const Json& item : in) {
        if (item.is_object()) out.push_back(recordFromJson<typename T::value_type>(item));
      }
    } else {
      return convertStrictly(in, out);
    }
  } else {
    return convertStrictly(in, out);
  }
  return true;
}

}  // namespace detail

template <BridgeRecord T>
T recordFromJson(const Json& json) {
  T record{};
  if (!json.is_object()) return record;
  std::apply(
      [&](const auto&... fields) {
        auto read = [&](const auto& f) {
          const auto member = json.find(f.name);
          if (member == json.end()) return;
          auto value = record.*(f.member);
          if (detail::readMember(*member, value)) record.*(f.member) = std::move(value);
        };
        (read(fields), ...);
      },
      T::kFields);
  return record;
}

// How a record looks to the page, for the generated contract.
struct RecordContract {
  struct Member {
    std::string name;
    std::string type;  // TypeScript, as contractTypeName writes it
    bool optional = false;
    std::vector<std::string> oneOf;  // for text: the only values it holds; empty for any
  };
  std::string name;
  std::vector<Member> members;
};
using RecordContracts = std::map<std::string, RecordContract, std::less<>>;

namespace detail {

inline std::vector<std::string> splitChoices(std::string_view choices) {
  std::vector<std::string> values;
  while (!choices.empty()) {
    const std::size_t bar = choices.find('|');
    values.emplace_back(choices.substr(0, bar));
    if (bar == std::string_view::npos) break;
    choices.remove_prefix(bar + 1);
  }
  return values;
}

}  // namespace detail

// The TypeScript name of a member, parameter or result type. A record names itself with
// `kContractName`; a value the page reads as something else (a time as text) with `kPageType`.
template <class T>
std::string contractTypeName() {
  if constexpr (std::is_void_v<T>)
    return "null";
  else if constexpr (std::is_same_v<T, bool>)
    return "boolean";
  else if constexpr (std::is_arithmetic_v<T>)
    return "number";
  else if constexpr (std::is_same_v<T, std::string>)
    return "string";
  else if constexpr (detail::isVector<T>)
    return contractTypeName<typename T::value_type>() + "[]";
  else if constexpr (detail::isStringMap<T>)
    return "Record<string, " + contractTypeName<typename T::mapped_type>() + ">";
  else if constexpr (BridgeRecord<T>)
    return std::string(T::kContractName);
  else if constexpr (requires { T::kPageType; })
    return std::string(T::kPageType);
  else
    return "unknown";
}

// Adds the contract of every record that `T` is or holds to `into`.
template <class T>
void describeRecords(RecordContracts& into) {
  if constexpr (detail::isVector<T>) {
    describeRecords<typename T::value_type>(into);
  } else if constexpr (detail::isStringMap<T>) {
    describeRecords<typename T::mapped_type>(into);
  } else if constexpr (BridgeRecord<T>) {
    if (into.contains(T::kContractName)) return;
    RecordContract& record = into[std::string(T::kContractName)];
    record.name = T::kContractName;
    std::apply(
        [&](const auto&... fields) {
          auto describe = [&](const auto& f) {
            using Member = std::remove_cvref_t<decltype(std::declval<T>().*(f.member))>;
            if (f.toPage != ToPage::Never) {
              record.members.push_back({std::string(f.name), contractTypeName<Member>(),
                                        f.toPage == ToPage::WhenNotEmpty,
                                        detail::splitChoices(f.oneOf)});
            }
            describeRecords<Member>(into);
          };
          (describe(fields), ...);
        },
        T::kFields);
  }
}

}  // namespace quorvalix
