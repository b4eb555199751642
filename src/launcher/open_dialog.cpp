/*
 * Implements CommonDialog. PutProperty, GetProperty and Invoke each hand the dispatch id to a
 * private Put, Get or ShowOpen, then attach the member's name to any failure. Put fills the
 * settings that Get reads back. ShowOpen passes those settings to the native dialog and writes the
 * user's choice into them, so a property read after ShowOpen sees the chosen file name and flags.
 */
#include "launcher/open_dialog.h"

#include <optional>
#include <string>
#include <utility>

namespace spc {

namespace {

// Builds the name a failure carries: verb "get" with id 1 gives "CommonDialog1.get 1".
std::string Member(const char* verb, DispId id) {
  return std::string("CommonDialog1.") + verb + " " + std::to_string(id);
}

}  // namespace

Status CommonDialog::PutProperty(DispId id, const Variant& value) { return Put(id, value).Named(Member("put", id)); }

Expected<Variant> CommonDialog::GetProperty(DispId id) {
  Expected<Variant> value = Get(id);
  // Only a failure is renamed; a value comes back exactly as Get produced it.
  if (!value) return value.status().Named(Member("get", id));
  return value;
}

Status CommonDialog::Invoke(DispId id) {
  // Only kShowOpen is a method. Any other id, a property's included, fails with kMemberNotFound:
  // Invoke(1) gives a failure named "CommonDialog1.call 1".
  const Status status = id == dispid::kShowOpen ? ShowOpen() : Status(code::kMemberNotFound);
  return status.Named(Member("call", id));
}

Status CommonDialog::Put(DispId id, const Variant& value) {
  switch (id) {
    case dispid::kFileName:
    case dispid::kDialogTitle:
    case dispid::kFilter: {
      // A value ToString cannot convert returns here, and the property keeps its old text.
      SPC_TRY_ASSIGN(std::u16string text, ToString(value));
      std::u16string& field = id == dispid::kFileName      ? settings_.fileName
                              : id == dispid::kDialogTitle ? settings_.title
                                                           : settings_.filter;
      field = std::move(text);
      return kOk;
    }
    case dispid::kFlags:
      // A boolean is stored through the same integer member as a 32-bit integer.
      if (value.type == VarType::kI4 || value.type == VarType::kBool) {
        settings_.flags = value.integer;
        return kOk;
      }
      if (value.type == VarType::kEmpty) {
        settings_.flags = 0;
        return kOk;
      }
      return Status(code::kTypeMismatch);
    default:
      return Status(code::kMemberNotFound);
  }
}

Expected<Variant> CommonDialog::Get(DispId id) const {
  switch (id) {
    case dispid::kFileName:
      return Variant::String(settings_.fileName);
    case dispid::kDialogTitle:
      return Variant::String(settings_.title);
    case dispid::kFilter:
      return Variant::String(settings_.filter);
    case dispid::kFlags:
      return Variant::Int32(settings_.flags);
    default:
      return Status(code::kMemberNotFound);
  }
}

Status CommonDialog::ShowOpen() {
  SPC_TRY_ASSIGN(std::optional<OpenDialogChoice> choice, dialog_.Show(settings_));
  // A failure of the native dialog has already returned above, leaving the settings alone. An
  // empty optional here is a cancel, and ShowOpen still succeeds.
  if (choice) {
    settings_.fileName = std::move(choice->fileName);
    settings_.flags = choice->flags;
  }
  // The name the dialog closed on, chosen now or kept from before: the
  // launch begins.
  if (!settings_.fileName.empty()) window_.ShowBusy();
  return kOk;
}

}  // namespace spc
