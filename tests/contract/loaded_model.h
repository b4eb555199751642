// A desktop's toolkit as the program makes it: the window model over that
// desktop's native window and system services, with Form3 loaded and
// hidden. The arguments, if any, are the native window's.
#pragma once

#include <utility>

#include "launcher/window_model.h"

namespace spc::contract {

template <class Window, class System>
struct LoadedModel {
  template <class... WindowArguments>
  explicit LoadedModel(WindowArguments&&... arguments) : window(std::forward<WindowArguments>(arguments)...) {
    (void)model.LoadWindow();
  }

  Window window;
  System system;
  WindowModel model{window, system};
};

}  // namespace spc::contract
