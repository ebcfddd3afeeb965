#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "app/app.hpp"

namespace quorvalix {

// Tests of the whole launcher serve the release feed from loopback. In builds with the test hooks
// (QUORVALIX_TEST_HOOKS) and under the `--automation` switch only, the environment variable
// QUORVALIX_LOOPBACK_API_BASE replaces the built-in API base when it is an http address on
// 127.0.0.1, [::1] or localhost; any other value is ignored, so the variable can never send the
// launcher anywhere else.
inline constexpr std::string_view kLoopbackApiBaseVariable = "QUORVALIX_LOOPBACK_API_BASE";

// `address` when it is an http address on a loopback host (with an optional port and path).
std::optional<std::string> loopbackAddress(std::string_view address);

// The feed settings of this run: the build's, with the loopback override applied when allowed.
// Builds without the test hooks always answer the build's settings.
FeedSettings feedSettingsForRun(bool automation);

}  // namespace quorvalix
