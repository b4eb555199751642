// The toolkit's contract (launcher/toolkit.h), one suite for every toolkit:
// each platform's tests instantiate it with a maker of its own toolkit.
//
//   INSTANTIATE_TEST_SUITE_P(Qt, ToolkitContract, ::testing::Values(ToolkitMaker{&MakeQtToolkit}));
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "launcher/toolkit.h"

namespace spc::contract {

// A toolkit with its window loaded and hidden, and what the suite needs to
// know of it beyond the interface.
class ToolkitUnderTest {
 public:
  virtual ~ToolkitUnderTest() = default;
  virtual Toolkit& toolkit() = 0;
  // The value a dimension reads back after `twips` was set: whole pixels on
  // a screen, the value itself on a toolkit without one.
  virtual float Applied(float twips, Dimension dimension) const = 0;
};

struct ToolkitMaker {
  std::string name;
  std::function<std::unique_ptr<ToolkitUnderTest>()> make;
};

inline void PrintTo(const ToolkitMaker& maker, std::ostream* out) { *out << maker.name; }

inline std::string MakerName(const ::testing::TestParamInfo<ToolkitMaker>& info) { return info.param.name; }

class ToolkitContract : public ::testing::TestWithParam<ToolkitMaker> {
 protected:
  void SetUp() override { under_ = GetParam().make(); }
  Toolkit& tk() { return under_->toolkit(); }
  float Applied(float twips, Dimension dimension) const { return under_->Applied(twips, dimension); }

  std::unique_ptr<ToolkitUnderTest> under_;
};

}  // namespace spc::contract
