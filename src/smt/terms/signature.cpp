/*
 * Owns the symbols and finds them by name. Removing a symbol only moves it out of symbols_, into
 * removed_ or, if its name is taken there, pending_, so pointers to it stay valid until a
 * collection or the destructor frees it. Adding the same name and type again before then revives
 * the same symbol, with its old id.
 */
#include "smt/terms/signature.h"

#include "smt/terms/utils/memory.h"

#include <cstdlib>

namespace zolt {

Signature::Signature(TypeUniverse* universe) : universe_(universe), next_id_(1) {}

Signature::~Signature() {
  gc_removed();
  for (auto& entry : symbols_) {
    destroy(entry.second);
  }
}

// The name buffer comes from xmalloc, so it is released with free, apart from the symbol.
void Signature::destroy(Symbol* s) {
  std::free(const_cast<char*>(s->name_));
  delete s;
}

Signature::Name Signature::name_of(const char* text) {
  // Eight characters a step, each step mixed into the state by a multiply
  // and a shift; the final mix spreads the state over the low bits, which
  // pick the bucket.
  const std::size_t length = std::strlen(text);
  uint64_t h = 0x9e3779b97f4a7c15ULL ^ length;
  const char* p = text;
  std::size_t rest = length;
  for (; rest >= 8; p += 8, rest -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xff51afd7ed558ccdULL;
    h ^= h >> 32;
  }
  // The last 0 to 7 characters are padded with zeros: a name of 11 takes one full step and leaves
  // 3.
  uint64_t w = 0;
  std::memcpy(&w, p, rest);
  h = (h ^ w) * 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 29;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 32;
  return Name{text, length, h};
}

// Besides its arguments, a function type lists the application marker and the result type, so four
// components give arity 2. Simple types are ruled out before the first component is read.
std::size_t Signature::compute_arity(const Type* t) const {
  if (t->is_simple() || t->get_components()[0] != universe_->get_application_type()) {
    return 0;
  }
  return t->get_num_components() - 2;
}

const Symbol* Signature::add_symbol(const char* name, const Type* t) {
  std::size_t n = compute_arity(t);
  const Name key = name_of(name);
  auto it = symbols_.find(key);
  if (it != symbols_.end()) {
    Symbol* s = it->second;
    if (s->type_ == t) {
      return s;
    }
    throw error(std::string("A symbol with name `") + name + "' already exists, with type: " + s->type_->to_str());
  }
  auto rit = removed_.find(key);
  if (rit != removed_.end()) {
    Symbol* r = rit->second;
    removed_.erase(rit);
    // On a failed insert the symbol returns to removed_, so it still has an owner.
    if (r->type_ == t && r->arity_ == n) {
      try {
        symbols_.insert({key_of(r), r});
      } catch (...) {
        removed_.insert({key_of(r), r});
        throw;
      }
      return r;
    }
    // A removed symbol of another type cannot be revived, but may still be in use, so it stays
    // allocated without being findable by name.
    pending_.push_back(r);
  }
  char* copy = xmalloc<char>(key.length + 1);
  std::memcpy(copy, name, key.length + 1);
  Symbol* s = nullptr;
  try {
    s = new Symbol(next_id_, copy, n, t);
    s->name_length_ = key.length;
    s->name_hash_ = key.hash;
    symbols_.insert({key_of(s), s});
  } catch (...) {
    delete s;
    std::free(copy);
    throw;
  }
  // Advanced only after the insert succeeded, so a failed add uses up no id.
  ++next_id_;
  return s;
}

void Signature::mark_abstract_constant(const Symbol* s) {
  // Every symbol is made, and owned, by this signature.
  const_cast<Symbol*>(s)->abstract_ = true;
}

const Symbol* Signature::get_symbol(const char* name) const {
  auto it = symbols_.find(name_of(name));
  return it == symbols_.end() ? nullptr : it->second;
}

void Signature::remove_symbol(const char* name) {
  const Name key = name_of(name);
  auto it = symbols_.find(key);
  if (it == symbols_.end()) {
    throw error(std::string("No symbol with name `") + name + "' is present");
  }
  Symbol* s = it->second;
  if (removed_.find(key) != removed_.end()) {
    pending_.push_back(s);
  } else {
    removed_.insert({key_of(s), s});
  }
  symbols_.erase(it);
}

// Frees removed symbols without asking whether they are in use, so no pointer to them may remain.
void Signature::gc_removed() {
  for (auto& entry : removed_) {
    destroy(entry.second);
  }
  removed_.clear();
  for (Symbol* s : pending_) {
    destroy(s);
  }
  pending_.clear();
}

void Signature::gc(const hsh::HashSet<const Symbol*>& keep) {
  // A removed symbol that is still in use stays allocated, and its id
  // stays taken, until a collection that does not keep it.
  uint64_t max = 0;
  std::vector<Symbol*> doomed;
  for (auto& entry : removed_) {
    Symbol* s = entry.second;
    if (keep.count(s)) {
      max = s->id_ > max ? s->id_ : max;
    } else {
      doomed.push_back(s);
    }
  }
  // key_of reads the symbol, so the entry is erased before the symbol is destroyed.
  for (Symbol* s : doomed) {
    removed_.erase(key_of(s));
    destroy(s);
  }
  std::vector<Symbol*> shadowed;
  for (Symbol* s : pending_) {
    if (keep.count(s)) {
      max = s->id_ > max ? s->id_ : max;
      shadowed.push_back(s);
    } else {
      destroy(s);
    }
  }
  pending_.swap(shadowed);
  std::vector<Symbol*> dropped;
  for (auto& entry : symbols_) {
    Symbol* s = entry.second;
    if (keep.count(s)) {
      if (s->id_ > max) {
        max = s->id_;
      }
    } else {
      dropped.push_back(s);
    }
  }
  for (Symbol* s : dropped) {
    symbols_.erase(key_of(s));
    destroy(s);
  }
  // Ids above the highest kept one are handed out again: if 1, 2 and 5 survive, the next is 6, and
  // the gap at 3 and 4 stays. With nothing kept, numbering restarts at 1.
  next_id_ = max + 1;
}

}  // namespace zolt
