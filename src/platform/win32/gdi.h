// GDI handles owned the project's one way (support/unique_resource.h).
#pragma once

#include <type_traits>

#include "platform/win32/windows_api.h"
#include "support/unique_resource.h"

namespace spc::win32 {

using BitmapHandle = UniqueResource<std::remove_pointer_t<HBITMAP>, ::DeleteObject>;
using BrushHandle = UniqueResource<std::remove_pointer_t<HBRUSH>, ::DeleteObject>;
using FontHandle = UniqueResource<std::remove_pointer_t<HFONT>, ::DeleteObject>;
using IconHandle = UniqueResource<std::remove_pointer_t<HICON>, ::DestroyIcon>;
using MemoryDcHandle = UniqueResource<std::remove_pointer_t<HDC>, ::DeleteDC>;

}  // namespace spc::win32
