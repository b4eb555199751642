// How the launcher's window and its controls are defined: the values they
// carry when created, in twips. The core holds the one definition
// (launcher/form3_definition.h); a toolkit builds its window from it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace spc {

enum class ControlId { kForm3, kLabel1, kPicture1, kPicture2, kPicture3, kPicture4, kPicture5 };

// A colour: six hex digits RRGGBB, or a system colour of the user's scheme.
struct Color {
  enum class Kind { kRgb, kSystem };
  Kind kind;
  std::uint32_t value;  // 0xRRGGBB, or the system colour index

  static constexpr Color Rgb(std::uint32_t rrggbb) { return {Kind::kRgb, rrggbb}; }
  static constexpr Color System(std::uint32_t index) { return {Kind::kSystem, index}; }
  friend constexpr bool operator==(Color, Color) = default;
};

inline constexpr std::uint32_t kSystemWindowBackground = 5;
inline constexpr std::uint32_t kSystemWindowText = 8;

enum class Image { kCorner, kCentre, kLauncherIcon };

// The window itself. It has no border, no caption buttons and no taskbar
// entry, and the system places it: each toolkit makes it so.
struct WindowDefinition {
  std::u16string_view caption;
  Color backColor;
  Image icon;
  float clientLeft, clientTop, clientWidth, clientHeight;
};

struct PictureBoxDefinition {
  ControlId id;
  Color backColor;
  Image picture;
  float left, top, width, height;
  int tabIndex;
};

struct FontDefinition {
  std::u16string_view name;
  double points;
  int weight;
  int charset;
  bool italic, underline, strikethrough;
};

struct LabelDefinition {
  ControlId id;
  Color backColor;
  Color foreColor;
  float left, top, width, height;
  int tabIndex;
  bool autoSize;
  bool wordWrap;
  FontDefinition font;
};

struct Form3Definition {
  WindowDefinition window;
  // Picture5 to Picture1, in stacking order from front to back.
  std::array<PictureBoxDefinition, 5> pictures;
  LabelDefinition label1;
};

// Name of a control as the code and the window definition spell it.
constexpr std::u16string_view ControlName(ControlId id) {
  // In the order of ControlId.
  constexpr std::u16string_view kNames[] = {u"Form3",    u"Label1",   u"Picture1", u"Picture2",
                                            u"Picture3", u"Picture4", u"Picture5"};
  return kNames[static_cast<int>(id)];
}

// Picture1 to Picture5 at index 0 to 4, for a toolkit that keeps its boxes in
// an array; -1 for any other control.
constexpr int PictureIndex(ControlId id) {
  return id >= ControlId::kPicture1 ? static_cast<int>(id) - static_cast<int>(ControlId::kPicture1) : -1;
}

}  // namespace spc
