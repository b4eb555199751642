// A desktop in memory for the program's tests: a native window that
// remembers what the cursor did, and a system that finds nothing.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/native_system.h"
#include "platform/native_window.h"

namespace spc::testing {

// A native window in memory that remembers what the cursor did.
class MemoryWindow final : public NativeWindow {
 public:
  std::vector<bool> cursor;          // each SetBusy, in order
  std::vector<bool> busyUnderBoxes;  // whether the wait cursor was on as each box showed
  int failDestroys = 0;              // how many Destroy calls fail first
  int creations = 0;

  Expected<ScreenMetrics> PrimaryScreen() override { return ScreenMetrics{1024, 768, 96, 96}; }
  Status Create(const Form3Definition&, const PixelLayout& layout) override {
    rects_ = layout;
    made_ = true;
    ++creations;
    return kOk;
  }
  bool exists() const override { return made_; }
  Status Destroy() override {
    if (failDestroys > 0) {
      --failDestroys;
      return Status(code::kFail);
    }
    made_ = false;
    return kOk;
  }
  Expected<PixelRect> Rect(ControlId control) override { return rects_[Index(control)]; }
  Status SetRect(ControlId control, const PixelRect& rect) override {
    rects_[Index(control)] = rect;
    return kOk;
  }
  Status SetVisible(ControlId, bool) override { return kOk; }
  Expected<std::u16string> Text(ControlId control) override { return texts_[Index(control)]; }
  Status SetText(ControlId control, const std::u16string& text) override {
    texts_[Index(control)] = text;
    return kOk;
  }
  Expected<int> WrappedTextHeight(ControlId, int) override { return 16; }
  Expected<std::int32_t> MessageBox(const std::u16string&, std::int32_t, const std::u16string&) override {
    busyUnderBoxes.push_back(!cursor.empty() && cursor.back());
    return 1;
  }
  void SetBusy(bool busy) override { cursor.push_back(busy); }

 private:
  bool made_ = false;
  PixelLayout rects_{};
  std::array<std::u16string, kControlCount> texts_{};
};

class NothingFound final : public NativeSystem {
 public:
  Expected<std::u16string> DirectorySearch(const std::u16string&, std::int32_t) override { return std::u16string(); }
  Expected<int> CompareText(const std::u16string& left, const std::u16string& right) override {
    return left.compare(right);
  }
};

}  // namespace spc::testing
