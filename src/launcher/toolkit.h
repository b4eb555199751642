// The window toolkit as the launcher sees it: the screen, the one window
// Form3 and its controls, the message box, the directory search and the two
// string comparisons. Every call reports a status; none throws. The window
// model (launcher/window_model.h) implements it once over each desktop's
// native window (platform/native_window.h); the rules below are its.
//
// Refusals, the same on every desktop (the Windows program's, which came
// first):
// - any call on the window or a control while the window is unloaded:
//   kEmptyReference;
// - the caption of a picture box, which has none: kInvalidArgument;
// - a negative width or height: kInvalidArgument, nothing changed;
// - twips beyond a pixel coordinate: kOverflow (launcher/twips.h).
//
// Sizes and positions are twips (1440 to the inch) in single precision. A
// control's Left and Top are measured from the top-left corner of the
// window's client area; the window's from the primary screen's top-left
// corner, wherever that screen stands on the desktop. Screen width and height
// are the primary screen's. Every toolkit converts twips to its whole pixels
// with TwipsToPixels (launcher/twips.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/native_system.h"
#include "platform/window_definition.h"
#include "support/status.h"

namespace spc {

enum class Dimension { kWidth, kHeight, kLeft, kTop };

// Message box buttons value 0: a single OK button and no icon.
inline constexpr std::int32_t kOkOnly = 0;

// Whether `style` is a Windows message box style the toolkit shows: a button
// set 0 to 6, an icon 0x10 to 0x40, a default button 0x100 to 0x300.
inline constexpr bool IsMessageBoxStyle(std::int32_t style) {
  return (style & 0xF) <= 6 && (style & 0xF0) <= 0x40 && (style & 0xF00) <= 0x300;
}

class Toolkit {
 public:
  virtual ~Toolkit() = default;

  virtual Expected<float> ScreenWidth() = 0;
  virtual Expected<float> ScreenHeight() = 0;

  virtual Expected<float> Get(ControlId control, Dimension dimension) = 0;
  virtual Status Set(ControlId control, Dimension dimension, float twips) = 0;
  virtual Status SetVisible(ControlId control, bool visible) = 0;
  virtual Expected<std::u16string> Caption(ControlId control) = 0;
  virtual Status SetCaption(ControlId control, const std::u16string& caption) = 0;

  // Load of the window. While the window is loaded (also while its load is
  // under way) this does nothing: no second window, no second Load. Once it
  // has been unloaded, the window is made afresh from its definition, hidden,
  // with the defined sizes and positions and empty captions; Load is not
  // raised, since only the run time raises it.
  virtual Status LoadWindow() = 0;
  // Unload of the window: it closes at once, with its controls; until the
  // next LoadWindow every operation on them fails. Unloading a window that is
  // not loaded does nothing and succeeds. With the only window unloaded, the
  // process ends once the Load handler has returned.
  virtual Status UnloadWindow() = 0;

  // Modal, over Form3 while it is loaded; returns the Windows id of the
  // button pressed once the user has dismissed it (IDOK 1 ...). `buttons` is
  // a Windows message box style: a button set 0 (kOkOnly) to 6, an icon 0x10
  // to 0x40, a default button 0x100 to 0x300; any other value of those
  // fields is kInvalidArgument. The wait cursor goes as the box shows.
  virtual Expected<std::int32_t> MessageBox(const std::u16string& prompt, std::int32_t buttons,
                                            const std::u16string& title) = 0;

  // Name of the first directory entry that matches `path` (wildcards allowed
  // in its last component) and `attributes`; empty text when none does. A name
  // the file system rejects is a failure with the system's own error
  // (platform/native_system.h).
  virtual Expected<std::u16string> DirectorySearch(const std::u16string& path, std::int32_t attributes) = 0;

  // Text comparison in the order of the user's locale, case ignored: -1, 0 or
  // 1 as `left` sorts before, equal to or after `right`. A non-empty text
  // sorts after the empty one.
  virtual Expected<std::int32_t> TextCompare(const std::u16string& left, const std::u16string& right) = 0;

  // Exact comparison, code unit by code unit.
  virtual bool ExactEqual(const std::u16string& left, const std::u16string& right) = 0;
};

}  // namespace spc
