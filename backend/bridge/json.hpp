#pragma once
// Members keep the order they were written in: records travel to the page with their members in
// a fixed order.
#include <nlohmann/json.hpp>

namespace quorvalix {
using Json = nlohmann::ordered_json;
}
