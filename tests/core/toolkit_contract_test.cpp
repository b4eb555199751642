// The recording platform's toolkit keeps the contract of the real ones, so
// that the launcher's logic is tested against what they do.
#include "contract/toolkit_contract.h"

#include "core/recording_platform.h"

namespace spc::testing {
namespace {

class RecordingUnderTest final : public contract::ToolkitUnderTest {
 public:
  Toolkit& toolkit() override { return toolkit_; }
  float Applied(float twips, Dimension) const override { return twips; }

 private:
  Recorder recorder_;
  RecordingToolkit toolkit_{recorder_};
};

using contract::ToolkitContract;
INSTANTIATE_TEST_SUITE_P(Recording, ToolkitContract,
                         ::testing::Values(contract::ToolkitMaker{
                             "Recording", [] { return std::make_unique<RecordingUnderTest>(); }}),
                         contract::MakerName);

}  // namespace
}  // namespace spc::testing
