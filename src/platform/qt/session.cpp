#include "platform/qt/session.h"

#include <cstdlib>

namespace spc::qt {

namespace {

bool Set(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

std::vector<std::pair<const char*, QByteArray>> PlatformSettings(const char* (*get)(const char* name)) {
  std::vector<std::pair<const char*, QByteArray>> settings;
  if (!Set(get("QT_QPA_PLATFORM"))) {
    // X11 when the session has an X display, Wayland should its server not
    // answer; without one, Wayland, or X11 once more so that Qt's own message
    // says what is missing.
    settings.emplace_back("QT_QPA_PLATFORM", Set(get("DISPLAY")) ? "xcb;wayland" : "wayland;xcb");
  }
  // Qt 6.4 crashes (a null seat in its text-input v1 code) painting a line
  // edit under a compositor that offers text input v1 but no seat, as a
  // headless Weston does: its other text-input protocols are kept, v1 is left
  // unused.
  if (!Set(get("QT_WAYLAND_TEXT_INPUT_PROTOCOL"))) {
    settings.emplace_back("QT_WAYLAND_TEXT_INPUT_PROTOCOL", kTextInputWithoutV1);
  }
  return settings;
}

std::vector<std::string> OfficeEnvironment(const char* (*get)(const char* name)) {
  const char* type = get("XDG_SESSION_TYPE");
  const bool wayland = Set(get("WAYLAND_DISPLAY")) || (Set(type) && std::string(type) == "wayland");
  if (!wayland || !Set(get("DISPLAY"))) return {};
  return {"GDK_BACKEND=x11", "QT_QPA_PLATFORM=xcb"};
}

SessionPlatform::SessionPlatform() {
  for (auto& [name, value] : PlatformSettings([](const char* n) -> const char* { return std::getenv(n); })) {
    const char* before = std::getenv(name);
    saved_.emplace_back(name, before != nullptr ? std::optional<QByteArray>(before) : std::nullopt);
    qputenv(name, value);
  }
}

void SessionPlatform::Restore() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      qputenv(name, *value);
    } else {
      qunsetenv(name);
    }
  }
  saved_.clear();
}

}  // namespace spc::qt
