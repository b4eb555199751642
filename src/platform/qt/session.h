// Which of Qt's platforms the launcher runs on. X11 comes first: there the
// window is placed at the screen's corner and kept off the taskbar, which a
// Wayland client cannot ask for. Under a Wayland session that also offers an
// X display (XWayland, as GNOME and Plasma do) the launcher therefore runs on
// X11; only without any X display does it run on Wayland. A platform the user
// chose with QT_QPA_PLATFORM is kept.
#pragma once

#include <QByteArray>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace spc::qt {

// Qt 6.4's text-input protocols on Wayland, all but zwp_text_input_v1.
inline constexpr char kTextInputWithoutV1[] = "qt_text_input_method_v1;zwp_text_input_v2;zwp_text_input_v4";

// The settings for Qt, given the session's environment: each variable to set,
// with its value. `get` reads one variable of the environment (null when it
// is not set).
std::vector<std::pair<const char*, QByteArray>> PlatformSettings(const char* (*get)(const char* name));

// The variables (NAME=value) set for an office the launcher starts, given the
// session's environment. The launcher sees the office's questions as X11
// windows only: on a Wayland session that offers an X display too (GNOME,
// Plasma), that office's GTK and Qt plugins are put on X11, where they would
// otherwise pick Wayland. Elsewhere, and without an X display, nothing is set.
// The user's own office, which the launcher does not start, is not changed.
std::vector<std::string> OfficeEnvironment(const char* (*get)(const char* name));

// Applies PlatformSettings to the process's environment before the
// QApplication is made; Restore() puts the environment back as it was once
// Qt has read it, so that the programs the launcher starts do not inherit it.
class SessionPlatform {
 public:
  SessionPlatform();
  void Restore();

 private:
  std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

}  // namespace spc::qt
