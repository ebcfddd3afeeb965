#pragma once
// An owning pointer to a GObject: the reference is dropped with the pointer.
#include <glib-object.h>

#include <memory>

namespace quorvalix {

template <class T>
struct GObjectDeleter {
  void operator()(T* object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

}  // namespace quorvalix
