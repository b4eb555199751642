/*
 * Finds a Basic procedure in a document's own Basic libraries and returns the script URL that runs
 * it. FindProcedure walks the libraries with VBAProject first and loads any library not yet
 * loaded. It keeps only the modules of the asked kind: the workbook's document module, named by
 * its code name, or normal modules. It then asks DeclaresSub whether a module's source declares
 * the Sub, a textual match line by line with ASCII case ignored. An empty URL means no such
 * procedure, or a document without embedded scripts.
 */
#include "platform/libreoffice/macro_lookup.h"

#include <rtl/ustring.h>

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/XEmbeddedScripts.hpp>
#include <com/sun/star/script/ModuleType.hpp>
#include <com/sun/star/script/XLibraryContainer.hpp>
#include <com/sun/star/script/vba/XVBAModuleInfo.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <string>
#include <vector>

#include "platform/libreoffice/uno_text.h"

namespace spc::libreoffice {

namespace uno = css::uno;
using rtl::OUString;
using uno::Reference;
using uno::UNO_QUERY;

namespace {

// Whether `text` begins with `prefix`, letters compared as Basic compares its
// keywords and identifiers: ASCII case ignored, any other character as is.
bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
  const auto units = [](std::u16string_view s) { return reinterpret_cast<const sal_Unicode*>(s.data()); };
  const auto length = static_cast<sal_Int32>(prefix.size());
  // The length check runs first, so the comparison never reads past the end of `text`; only the
  // prefix's length of each side is compared.
  return text.size() >= prefix.size() &&
         rtl_ustr_compareIgnoreAsciiCase_WithLength(units(text), length, units(prefix), length) == 0;
}

}  // namespace

bool DeclaresSub(std::u16string_view source, std::u16string_view name) {
  std::size_t start = 0;
  // `<=` lets the last line after the final break be read too. For "a\nb" (size 3): end 1, start
  // 2; then line "b", start 4, and the loop stops. An empty source gives one empty line.
  while (start <= source.size()) {
    // A CRLF break yields an empty line between \r and \n, which matches nothing.
    std::size_t end = source.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) end = source.size();
    std::u16string_view line = source.substr(start, end - start);
    auto skip_blanks = [&line] {
      while (!line.empty() && (line.front() == u' ' || line.front() == u'\t')) line.remove_prefix(1);
    };
    skip_blanks();
    // Each modifier is stripped at most once, in this order: "Private Static Sub" passes, "Static
    // Private Sub" does not.
    for (std::u16string_view prefix : {u"public ", u"private ", u"static "}) {
      if (StartsWithIgnoringCase(line, prefix)) {
        line.remove_prefix(prefix.size());
        skip_blanks();
      }
    }
    // Both prefixes are four units long, so removing four drops "sub" and its blank.
    if (StartsWithIgnoringCase(line, u"sub ") || StartsWithIgnoringCase(line, u"sub\t")) {
      line.remove_prefix(4);
      skip_blanks();
      if (StartsWithIgnoringCase(line, name)) {
        line.remove_prefix(name.size());
        // The name must end here: for "Main", "Sub Main2" fails, while "Sub Main", "Sub Main(" and
        // "Sub Main'comment" match.
        if (line.empty() || line.front() == u'(' || line.front() == u' ' || line.front() == u'\t' ||
            line.front() == u'\'') {
          return true;
        }
      }
    }
    start = end + 1;
  }
  return false;
}

OUString FindProcedure(const Reference<css::frame::XModel>& document, std::u16string_view name, ModuleKind kind) {
  const Reference<css::document::XEmbeddedScripts> scripts(document, UNO_QUERY);
  if (!scripts.is()) return {};
  const Reference<css::script::XLibraryContainer> libraries(scripts->getBasicLibraries(), UNO_QUERY);
  const Reference<css::container::XNameAccess> library_names(libraries, UNO_QUERY);
  if (!libraries.is() || !library_names.is()) return {};

  // VBAProject is searched first, so its procedure wins over one of the same name in another
  // library.
  std::vector<OUString> order;
  const OUString vba_project("VBAProject");
  if (library_names->hasByName(vba_project)) order.push_back(vba_project);
  for (const OUString& library : library_names->getElementNames()) {
    if (library != vba_project) order.push_back(library);
  }

  // The document's CodeName, when set, replaces the default; the module is matched ignoring ASCII
  // case.
  OUString workbook_module("ThisWorkbook");
  if (kind == ModuleKind::kWorkbookDocument) {
    try {
      const Reference<css::beans::XPropertySet> properties(document, UNO_QUERY);
      OUString code_name;
      if (properties.is() && (properties->getPropertyValue("CodeName") >>= code_name) && !code_name.isEmpty()) {
        workbook_module = code_name;
      }
    } catch (const uno::Exception&) {
    }
  }

  for (const OUString& library : order) {
    // A library that throws is skipped and the search goes on with the next one.
    try {
      // A library is loaded before its modules' sources are read.
      if (!libraries->isLibraryLoaded(library)) libraries->loadLibrary(library);
      const Reference<css::container::XNameAccess> modules(library_names->getByName(library), UNO_QUERY);
      if (!modules.is()) continue;
      const Reference<css::script::vba::XVBAModuleInfo> module_info(modules, UNO_QUERY);
      for (const OUString& module : modules->getElementNames()) {
        // Modules without VBA module information are plain Basic modules.
        const sal_Int32 type = module_info.is() && module_info->hasModuleInfo(module)
                                   ? module_info->getModuleInfo(module).ModuleType
                                   : css::script::ModuleType::NORMAL;
        if (kind == ModuleKind::kWorkbookDocument) {
          if (type != css::script::ModuleType::DOCUMENT || !module.equalsIgnoreAsciiCase(workbook_module)) continue;
        } else if (type != css::script::ModuleType::NORMAL) {
          continue;
        }
        OUString source;
        if (!(modules->getByName(module) >>= source)) continue;
        if (DeclaresSub(ToU16(source), name)) {
          // The URL names library, module and procedure, with Basic as the language and the
          // document as the location.
          return "vnd.sun.star.script:" + library + "." + module + "." + ToOUString(name) +
                 "?language=Basic&location=document";
        }
      }
    } catch (const uno::Exception&) {
    }
  }
  return {};
}

}  // namespace spc::libreoffice
