/*
 * Keeps the Open dialog's four properties by dispatch id, converting values as they are written
 * and returning the stored ones on reads; any other id gives member-not-found.
 */
#include "platform/open_dialog.h"

namespace spc {

Status OpenDialogProperties::Put(DispId id, const Variant& value) {
  switch (id) {
    case dispid::kFileName:
    case dispid::kDialogTitle:
    case dispid::kFilter: {
      SPC_TRY_ASSIGN(std::u16string text, ToString(value));
      (id == dispid::kFileName ? fileName_ : id == dispid::kDialogTitle ? title_ : filter_) = std::move(text);
      return kOk;
    }
    case dispid::kFlags:
      if (value.type == VarType::kI4 || value.type == VarType::kBool) {
        flags_ = value.integer;
        return kOk;
      }
      // An empty value clears the flags to 0; any type other than these is a mismatch and leaves
      // the flags unchanged.
      if (value.type == VarType::kEmpty) {
        flags_ = 0;
        return kOk;
      }
      return Status(code::kTypeMismatch);
    default:
      return Status(code::kMemberNotFound);
  }
}

Expected<Variant> OpenDialogProperties::Get(DispId id) const {
  switch (id) {
    case dispid::kFileName:
      return Variant::String(fileName_);
    case dispid::kDialogTitle:
      return Variant::String(title_);
    case dispid::kFilter:
      return Variant::String(filter_);
    case dispid::kFlags:
      return Variant::Int32(flags_);
    default:
      return Status(code::kMemberNotFound);
  }
}

}  // namespace spc
