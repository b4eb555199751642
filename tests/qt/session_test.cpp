// Which of Qt's platforms the launcher asks for, given the session's
// environment: X11 whenever there is an X display, Wayland without one, and
// the user's own choice kept.
#include "platform/qt/session.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace spc::qt {
namespace {

// The environment a case reads, through the plain function pointer that
// PlatformSettings takes.
std::map<std::string, std::string> environment;
const char* Get(const char* name) {
  const auto found = environment.find(name);
  return found == environment.end() ? nullptr : found->second.c_str();
}

TEST(SessionPlatform, X11WheneverThereIsAnXDisplayAndTheUsersChoiceKept) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::map<std::string, std::string> settings;
  };
  const std::string withoutV1 = kTextInputWithoutV1;
  const Case cases[] = {
      // X11 alone.
      {{{"DISPLAY", ":0"}}, {{"QT_QPA_PLATFORM", "xcb;wayland"}, {"QT_WAYLAND_TEXT_INPUT_PROTOCOL", withoutV1}}},
      // A Wayland session with XWayland: still X11.
      {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}},
       {{"QT_QPA_PLATFORM", "xcb;wayland"}, {"QT_WAYLAND_TEXT_INPUT_PROTOCOL", withoutV1}}},
      // Wayland alone; an empty DISPLAY is none.
      {{{"WAYLAND_DISPLAY", "wayland-0"}},
       {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"QT_WAYLAND_TEXT_INPUT_PROTOCOL", withoutV1}}},
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "wayland-0"}},
       {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"QT_WAYLAND_TEXT_INPUT_PROTOCOL", withoutV1}}},
      // The user's choices stay.
      {{{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}}, {{"QT_WAYLAND_TEXT_INPUT_PROTOCOL", withoutV1}}},
      {{{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}, {"QT_WAYLAND_TEXT_INPUT_PROTOCOL", "zwp_text_input_v1"}},
       {}},
  };
  for (const Case& c : cases) {
    environment = c.environment;
    std::map<std::string, std::string> settings;
    for (const auto& [name, value] : PlatformSettings(Get)) settings[name] = value.toStdString();
    std::string described;
    for (const auto& [name, value] : c.environment) described += name + "=" + value + " ";
    EXPECT_EQ(settings, c.settings) << described;
  }
}

// The office the launcher starts goes where the launcher sees its windows:
// on X11 whenever the Wayland session offers an X display.
TEST(SessionPlatform, TheOfficeStartedOnAWaylandSessionGoesOnItsXDisplay) {
  const std::vector<std::string> onX11 = {"GDK_BACKEND=x11", "QT_QPA_PLATFORM=xcb"};
  struct Case {
    std::map<std::string, std::string> environment;
    std::vector<std::string> office;
  };
  const Case cases[] = {
      {{{"DISPLAY", ":0"}}, {}},
      {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}}, onX11},
      {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, onX11},
      {{{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "wayland"}}, onX11},
      {{{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, {}},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, {}},
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "wayland-0"}}, {}},
  };
  for (const Case& c : cases) {
    environment = c.environment;
    std::string described;
    for (const auto& [name, value] : c.environment) described += name + "=" + value + " ";
    EXPECT_EQ(OfficeEnvironment(Get), c.office) << described;
  }
}

TEST(SessionPlatform, TheEnvironmentIsPutBackOnceQtHasReadIt) {
  qunsetenv("QT_WAYLAND_TEXT_INPUT_PROTOCOL");
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");  // the tests' offscreen platform
  {
    SessionPlatform session;
    EXPECT_EQ(qgetenv("QT_WAYLAND_TEXT_INPUT_PROTOCOL"), QByteArray(kTextInputWithoutV1));
    session.Restore();
  }
  EXPECT_FALSE(qEnvironmentVariableIsSet("QT_WAYLAND_TEXT_INPUT_PROTOCOL"));
  EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), platform);
}

}  // namespace
}  // namespace spc::qt
