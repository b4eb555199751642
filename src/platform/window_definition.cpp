/*
 * Maps ControlId values to their names and to indices into the five-picture arrays; both rely on
 * the ControlId order Form3, Label1, Picture1 to Picture5.
 */
#include "platform/window_definition.h"

namespace spc {

std::u16string_view ControlName(ControlId id) {
  // In the order of ControlId.
  static constexpr std::u16string_view kNames[] = {u"Form3",    u"Label1",   u"Picture1", u"Picture2",
                                                   u"Picture3", u"Picture4", u"Picture5"};
  return kNames[static_cast<int>(id)];
}

int PictureIndex(ControlId id) {
  // Picture3 gives 2; Form3 and Label1 give -1.
  return id >= ControlId::kPicture1 ? static_cast<int>(id) - static_cast<int>(ControlId::kPicture1) : -1;
}

}  // namespace spc
