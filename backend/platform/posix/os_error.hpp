#pragma once
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace quorvalix::platform {

// "<operation>: <system text>", the way the system's own errors reach the page.
[[noreturn]] inline void throwErrno(const std::string& operation, int code = errno) {
  throw std::runtime_error(operation + ": " + std::strerror(code));
}

}  // namespace quorvalix::platform
