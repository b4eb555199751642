// The one way this project owns a handle of a C library or of the system (a
// pointer, or a handle the system types as one): a std::unique_ptr whose
// deleter calls the handle's release function. A value that owns what it
// holds (a VARIANT) is a class of its own beside its one use.
//
//   using GsfInputPtr = UniqueResource<GsfInput, g_object_unref>;
//   using BrushPtr = UniqueResource<std::remove_pointer_t<HBRUSH>, ::DeleteObject>;
#pragma once

#include <memory>

namespace spc {

template <class T, auto Release>
struct ReleaseWith {
  void operator()(T* handle) const {
    if (handle != nullptr) Release(handle);
  }
};

template <class T, auto Release>
using UniqueResource = std::unique_ptr<T, ReleaseWith<T, Release>>;

}  // namespace spc
