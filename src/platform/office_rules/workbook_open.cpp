/*
 * Maps where the chosen workbook stands in the office to what the open does: a load, a first show
 * and the open event only as needed.
 */
#include "platform/office_rules/workbook_open.h"

namespace spc::office {

OpenPlan PlanOpen(Found found) {
  switch (found) {
    case Found::kNotOpen:
      return {.load = true, .firstShow = true, .openEvent = true};
    case Found::kLeftHidden:
      return {.load = false, .firstShow = true, .openEvent = true};
    case Found::kOpen:
      return {.load = false, .firstShow = false, .openEvent = false};
  }
  return {};
}

}  // namespace spc::office
