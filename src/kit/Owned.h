// An owning handle of a C-style record: a std::unique_ptr whose deleter is
// the record's destroy function, so that a record made in a scope is
// destroyed on every way out of it. teld::Owned<NodeList_destroy> holds a
// NodeList_ptr; get() reads it, release() hands it on.
#ifndef TELD_KIT_OWNED_H
#define TELD_KIT_OWNED_H

#include <memory>
#include <type_traits>

namespace teld {

template <auto Destroy>
struct DestroyWith {
  template <typename T>
  void operator()(T* p) const {
    Destroy(p);
  }
};

template <typename F>
struct DestroyedRecord;
template <typename R, typename A>
struct DestroyedRecord<R (*)(A)> {
  using type = std::remove_pointer_t<A>;
};

template <auto Destroy>
using Owned = std::unique_ptr<typename DestroyedRecord<decltype(Destroy)>::type, DestroyWith<Destroy>>;

}  // namespace teld

#endif
