#pragma once
#include <exception>
#include <functional>
#include <string>

namespace quorvalix {

// The text of what `call` throws, or "(no error)", so a test can compare error texts in one line.
inline std::string errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace quorvalix
