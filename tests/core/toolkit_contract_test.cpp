// The recording platform's toolkit, the window model over a window in
// memory, keeps the contract of the real ones, so that the launcher's logic
// is tested against what they do.
#include "contract/toolkit_contract.h"

#include "core/recording_platform.h"
#include "launcher/twips.h"

namespace spc::testing {
namespace {

class RecordingUnderTest final : public contract::ToolkitUnderTest {
 public:
  Toolkit& toolkit() override { return toolkit_; }
  // Whole pixels of the window's screen.
  float Applied(float twips, Dimension) const override {
    const Expected<int> pixels = TwipsToPixels(twips, p_.window.screen.dpiX);
    return pixels ? PixelsToTwips(*pixels, p_.window.screen.dpiX) : twips;
  }

 private:
  RecordingPlatform p_;
  RecordingToolkit& toolkit_ = p_.toolkit;
};

using contract::ToolkitContract;
INSTANTIATE_TEST_SUITE_P(Recording, ToolkitContract,
                         ::testing::Values(contract::ToolkitMaker{
                             "Recording", [] { return std::make_unique<RecordingUnderTest>(); }}),
                         contract::MakerName);

}  // namespace
}  // namespace spc::testing
