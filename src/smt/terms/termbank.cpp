#include "smt/terms/termbank.h"

#include "smt/terms/utils/sort.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace zolt {

TermBank::TermBank()
    : pool0_(1024, 1.0f, 0),
      pool1_(1024, 1.0f, 0),
      pool2_(1024, 1.0f, 0),
      pool3_(1024, 1.0f, 0),
      next_id_(1),
      key_(2 + 3) {}

TermBank::~TermBank() {
  // Cells of the pools go with the pools; larger terms came from the heap.
  for (Term_* t : terms_) {
    if (t->get_arity() > 3) {
      std::free(t);
    }
  }
}

void* TermBank::allocate(std::size_t n) {
  switch (n) {
    case 0:
      return pool0_.allocate();
    case 1:
      return pool1_.allocate();
    case 2:
      return pool2_.allocate();
    case 3:
      return pool3_.allocate();
    default:
      return xmalloc<char>(Term_::size_for(n));
  }
}

void TermBank::release(Term_* t) {
  switch (t->get_arity()) {
    case 0:
      pool0_.deallocate(t);
      break;
    case 1:
      pool1_.deallocate(t);
      break;
    case 2:
      pool2_.deallocate(t);
      break;
    case 3:
      pool3_.deallocate(t);
      break;
    default:
      std::free(t);
      break;
  }
}

const Term_* TermBank::make_term(const Symbol* s, const Term_* const* args) {
  std::size_t n = s->get_arity();
  if (key_.size() < 2 + n) {
    key_.resize(2 + n);
  }
  Term_* key = ::new (key_.data()) Term_(0, s);
  for (std::size_t i = 0; i < n; ++i) {
    key->set_child(i, args[i]);
  }
  if (Term_* found = terms_.grow_and_find(key)) {
    return found;
  }
  void* cell = allocate(n);
  std::memcpy(cell, key_.data(), Term_::size_for(n));
  Term_* t = static_cast<Term_*>(cell);
  try {
    terms_.insert(t);
  } catch (...) {
    release(t);
    throw;
  }
  t->id_ = next_id_++;
  return t;
}

void TermBank::remove_unseen(const std::vector<bool>& reached) {
  uint64_t max = 0;
  std::vector<Term_*> dead;
  for (Term_* t : terms_) {
    uint64_t id = t->get_id();
    if (id < reached.size() && reached[id]) {
      if (id > max) {
        max = id;
      }
    } else {
      dead.push_back(t);
    }
  }
  // Largest ids first: a freed cell loses its id to the pool's free list,
  // and unlinking a term reads the ids of its arguments, which are all
  // smaller than its own.
  sortimpl::sort(dead.data(), dead.size(), [](const Term_* a, const Term_* b) { return a->get_id() > b->get_id(); });
  for (Term_* t : dead) {
    terms_.erase(t);
    release(t);
  }
  next_id_ = max + 1;
}

}  // namespace zolt
