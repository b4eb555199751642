// Finding a procedure in a document's Basic libraries, where the office keeps
// the VBA project it imported from an .xls workbook.
//
// The office's own VBA macro resolver finds a name in any module, document
// modules included; Excel runs Auto_Open only from a standard module, so the
// modules are searched here by kind.
#pragma once

#include <com/sun/star/frame/XModel.hpp>
#include <rtl/ustring.hxx>
#include <string_view>

namespace spc::libreoffice {

// Where a procedure may live: the automatic macros in standard modules, the
// workbook's events in its document module.
enum class ModuleKind { kStandard, kWorkbookDocument };

// The script URI of the first procedure `name` found in the document's Basic
// libraries (VBAProject, where imported VBA lives, first) in a module of the
// given kind; empty when none.
rtl::OUString FindProcedure(const css::uno::Reference<css::frame::XModel>& document, std::u16string_view name,
                            ModuleKind kind);

// Whether the Basic source declares `Sub <name>` (case ignored), with or
// without Public, Private or Static before it.
bool DeclaresSub(std::u16string_view source, std::u16string_view name);

}  // namespace spc::libreoffice
