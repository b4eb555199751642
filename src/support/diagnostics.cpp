/*
 * Writes diagnostic lines to standard error only when SPC_LAUNCHER_DEBUG is exactly "1": one per
 * failed status, a free note, or the time a scoped TimedCall lived. ReportFailure and Note read
 * the environment on each call, while TimedCall reads it once when constructed, so its destructor
 * writes according to the setting at that time.
 */
#include "support/diagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace spc {

namespace {

// Read at each failure, which is rare.
bool DiagnosticsOn() {
  const char* value = std::getenv("SPC_LAUNCHER_DEBUG");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

void ReportFailure(const Status& status) {
  if (!status.ok() && DiagnosticsOn()) {
    // A failure without a name still reads plainly, e.g. "spc-launcher: a call failed:
    // 0x80004005".
    const std::string_view call = status.call().empty() ? std::string_view("a call") : status.call();
    const std::string_view detail = status.detail();
    std::string line = "spc-launcher: " + std::string(call) + " failed: ";
    char code[16];
    // "0x", eight hex digits and the terminator fit in 16 bytes.
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(status.code()));
    line += code;
    if (!detail.empty()) line += ": " + std::string(detail);
    line += '\n';
    std::fputs(line.c_str(), stderr);
  }
}

void Note(std::string_view what) {
  if (!DiagnosticsOn()) return;
  const std::string line = "spc-launcher: " + std::string(what) + "\n";
  std::fputs(line.c_str(), stderr);
}

TimedCall::TimedCall(std::string_view call)
    : call_(call), start_(std::chrono::steady_clock::now()), on_(DiagnosticsOn()) {}

TimedCall::~TimedCall() {
  if (!on_) return;
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count();
  std::fprintf(stderr, "spc-launcher: %.*s took %.1f ms\n", static_cast<int>(call_.size()), call_.data(),
               static_cast<double>(elapsed) / 1000.0);
}

}  // namespace spc
