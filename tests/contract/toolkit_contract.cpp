// The toolkit's contract: what every toolkit does alike, and the refusals
// with the same status on every one.
#include "contract/toolkit_contract.h"

#include "launcher/form3_definition.h"

namespace spc::contract {
namespace {

using enum ControlId;
using enum Dimension;

// Every picture box, for checks that hold for each of them alike.
constexpr ControlId kPictures[] = {kPicture1, kPicture2, kPicture3, kPicture4, kPicture5};

// A freshly loaded window reports each size its definition gives, compared through Applied for
// that dimension; Label1 starts with no caption, while Form3 carries the defined caption.
TEST_P(ToolkitContract, TheWindowIsMadeWithItsDefinedSizesAndEmptyLabel) {
  const Form3Definition& def = kForm3Definition;
  EXPECT_EQ(*tk().Get(kForm3, kWidth), Applied(def.window.clientWidth, kWidth));
  EXPECT_EQ(*tk().Get(kForm3, kHeight), Applied(def.window.clientHeight, kHeight));
  // Each box is looked up by its own id, so the front-to-back order of the array does not matter
  // here.
  for (const PictureBoxDefinition& p : def.pictures) {
    EXPECT_EQ(*tk().Get(p.id, kLeft), Applied(p.left, kLeft));
    EXPECT_EQ(*tk().Get(p.id, kTop), Applied(p.top, kTop));
    EXPECT_EQ(*tk().Get(p.id, kWidth), Applied(p.width, kWidth));
    EXPECT_EQ(*tk().Get(p.id, kHeight), Applied(p.height, kHeight));
  }
  EXPECT_EQ(*tk().Get(kLabel1, kWidth), Applied(def.label1.width, kWidth));
  EXPECT_EQ(*tk().Get(kLabel1, kHeight), Applied(def.label1.height, kHeight));
  EXPECT_EQ(*tk().Caption(kLabel1), u"");
  EXPECT_EQ(*tk().Caption(kForm3), def.window.caption);
}

TEST_P(ToolkitContract, PositionsReadBackAndImpossibleValuesAreRefusedWithNothingChanged) {
  // A negative top is accepted, while the negative sizes below are refused.
  ASSERT_TRUE(tk().Set(kPicture3, kLeft, 1500).ok());
  ASSERT_TRUE(tk().Set(kPicture3, kTop, -300).ok());
  EXPECT_EQ(*tk().Get(kPicture3, kLeft), Applied(1500, kLeft));
  EXPECT_EQ(*tk().Get(kPicture3, kTop), Applied(-300, kTop));
  // Moving does not resize: the width is still 1575 after both moves.
  EXPECT_EQ(*tk().Get(kPicture3, kWidth), Applied(1575, kWidth));

  // Read before the refusals, so each refused Set can be shown to leave its value untouched.
  const float width = *tk().Get(kForm3, kWidth);
  const float left = *tk().Get(kPicture3, kLeft);
  struct Refusal {
    ControlId control;
    Dimension dimension;
    float twips;
    std::int32_t code;
  };
  // Negative sizes are invalid arguments; magnitudes near 3e30 twips overflow instead, whether
  // positive or negative and whether the dimension is a size or a position.
  const Refusal refusals[] = {
      {kForm3, kWidth, -15, code::kInvalidArgument},
      {kPicture2, kHeight, -1500, code::kInvalidArgument},
      {kForm3, kWidth, 3e30f, code::kOverflow},
      {kPicture3, kLeft, -3e30f, code::kOverflow},
  };
  for (const Refusal& r : refusals) {
    EXPECT_EQ(tk().Set(r.control, r.dimension, r.twips).code(), r.code) << r.twips;
  }
  EXPECT_EQ(*tk().Get(kForm3, kWidth), width);
  // Picture2's height is still 1575 after its -1500 was refused.
  EXPECT_EQ(*tk().Get(kPicture2, kHeight), Applied(1575, kHeight));
  EXPECT_EQ(*tk().Get(kPicture3, kLeft), left);
}

TEST_P(ToolkitContract, Label1KeepsItsCaptionWhileHiddenAndPicturesHaveNone) {
  // The caption is set and read back on a hidden control; a path with accents, spaces and
  // markup-like brackets must come back unchanged.
  ASSERT_TRUE(tk().SetVisible(kLabel1, false).ok());
  const std::u16string path = u"/home/équipe qualité/Cartes de contrôle/atelier n° 3/classeur été <b>.xls";
  ASSERT_TRUE(tk().SetCaption(kLabel1, path).ok());
  EXPECT_EQ(*tk().Caption(kLabel1), path);
  // The long caption does not grow Label1: its width stays the defined one.
  EXPECT_EQ(*tk().Get(kLabel1, kWidth), Applied(kForm3Definition.label1.width, kWidth));
  // Pictures take no caption, so reading and writing one are both invalid arguments.
  for (ControlId picture : kPictures) {
    EXPECT_EQ(tk().Caption(picture).status().code(), code::kInvalidArgument);
    EXPECT_EQ(tk().SetCaption(picture, u"x").code(), code::kInvalidArgument);
  }
}

// Load while loaded is the same window, unload closes at once and every call
// on the window then fails alike, load after unload makes it afresh.
TEST_P(ToolkitContract, UnloadClosesTheWindowAndLoadMakesItAfresh) {
  ASSERT_TRUE(tk().SetCaption(kLabel1, u"classeur.xls").ok());
  ASSERT_TRUE(tk().Set(kPicture5, kLeft, 3000).ok());
  ASSERT_TRUE(tk().UnloadWindow().ok());
  // After unload, every member that needs the window fails with kEmptyReference.
  EXPECT_EQ(tk().Get(kPicture2, kWidth).status().code(), code::kEmptyReference);
  EXPECT_EQ(tk().Set(kForm3, kLeft, 0).code(), code::kEmptyReference);
  EXPECT_EQ(tk().SetVisible(kForm3, true).code(), code::kEmptyReference);
  EXPECT_EQ(tk().Caption(kLabel1).status().code(), code::kEmptyReference);
  EXPECT_EQ(tk().SetCaption(kLabel1, u"x").code(), code::kEmptyReference);
  // A picture has no caption, loaded or not.
  EXPECT_EQ(tk().Caption(kPicture1).status().code(), code::kInvalidArgument);
  EXPECT_TRUE(tk().UnloadWindow().ok());  // unloading an unloaded window is harmless

  // Reloading restores the defined values: the caption and Picture5's move to 3000 from before the
  // unload are gone, and pictures[0] is Picture5 because the array runs front to back.
  ASSERT_TRUE(tk().LoadWindow().ok());
  EXPECT_EQ(*tk().Caption(kLabel1), u"");
  EXPECT_EQ(*tk().Get(kPicture5, kLeft), Applied(kForm3Definition.pictures[0].left, kLeft));
  EXPECT_EQ(*tk().Get(kLabel1, kHeight), Applied(kForm3Definition.label1.height, kHeight));
  // A caption set now shows whether the second load below keeps the same window.
  ASSERT_TRUE(tk().SetCaption(kLabel1, u"classeur.xls").ok());
  ASSERT_TRUE(tk().LoadWindow().ok());  // already loaded: the same window
  EXPECT_EQ(*tk().Caption(kLabel1), u"classeur.xls");
}

// Styles outside the Windows message box's known fields are refused before
// any box shows.
TEST_P(ToolkitContract, MessageBoxStylesOutsideTheKnownOnesAreRefused) {
  // 0x47 combines 0x40 with the refused 7, so one bad field is enough for a refusal.
  for (const std::int32_t style : {7, 15, 0x50, 0xF0, 0x400, 0x47}) {
    EXPECT_EQ(tk().MessageBox(u"texte", style, u"telvo").status().code(), code::kInvalidArgument) << style;
  }
}

TEST_P(ToolkitContract, TextComparisonIgnoresCaseAndExactComparisonDoesNot) {
  struct Case {
    std::u16string left, right;
    int order;
  };
  // The order is -1, 0 or 1, and case is ignored for accented letters too. "a" before "B" shows
  // that this is not code-unit order, where B (0x42) precedes a (0x61).
  const Case cases[] = {
      {u"Classeur.XLS", u"classeur.xls", 0},
      {u"été", u"ÉTÉ", 0},
      {u"a", u"b", -1},
      {u"a", u"B", -1},
      {u"b", u"A", 1},
      {u"x", u"", 1},
      {u"", u"x", -1},
      {u"", u"", 0},
  };
  for (const Case& c : cases) {
    const Expected<std::int32_t> order = tk().TextCompare(c.left, c.right);
    ASSERT_TRUE(order.ok());
    EXPECT_EQ(*order, c.order);
  }
  // Exact equality folds no case and normalises nothing.
  EXPECT_TRUE(tk().ExactEqual(u"", u""));
  EXPECT_FALSE(tk().ExactEqual(u"a.xls", u"A.xls"));
  EXPECT_FALSE(tk().ExactEqual(u"é", u"e\u0301"));  // the same letter in other code units
}

}  // namespace
}  // namespace spc::contract
