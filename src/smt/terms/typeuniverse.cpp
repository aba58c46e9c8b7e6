/*
 * Interns types, so that equal names or equal component lists yield one pointer, and answers
 * subtype questions over them. Both make_type forms hand a temporary key to lookup_or_add, which
 * finds its twin or allocates it. Deletion takes two stages: remove_type parks a type in pending_,
 * and gc frees what its caller does not keep.
 */
#include "smt/terms/typeuniverse.h"

#include <utility>

namespace zolt {

const std::string& Type::get_name() const {
  if (!is_simple()) {
    throw TypeUniverse::error("Not a simple type!");
  }
  return name_;
}

const Type* Type::get_component(std::size_t i) const {
  if (is_simple()) {
    throw TypeUniverse::error(to_str() + " is a simple type");
  }
  if (i >= components_.size()) {
    throw TypeUniverse::error(to_str() + " has not enough components");
  }
  return components_[i];
}

std::string Type::to_str() const {
  if (!name_.empty()) {
    return name_;
  }
  return "T(" + std::to_string(id_) + ")";
}

std::ostream& operator<<(std::ostream& out, const Type& t) { return out << t.to_str(); }

std::ostream& operator<<(std::ostream& out, const Type* t) { return out << t->to_str(); }

// Components enter by id, without descending into them. The name "ab" gives 97 * 5 + 98 = 583.
uint64_t TypeUniverse::Type_hash::operator()(const Type* t) const {
  uint64_t h = 0;
  if (t->is_simple()) {
    for (char c : t->name_) {
      h = h * 5 + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
    }
  } else {
    for (const Type* c : t->components_) {
      h ^= (h >> 2) + (h << 6) + c->get_id();
    }
  }
  return h;
}

bool TypeUniverse::Type_eq::operator()(const Type* a, const Type* b) const {
  if (a->is_simple() != b->is_simple()) {
    return false;
  }
  if (a->is_simple()) {
    return a->name_ == b->name_;
  }
  // Comparing pointers is enough because components were interned before the types built from
  // them.
  return a->components_ == b->components_;
}

// Id 0 marks lookup keys and id 1 the application type, so registered types begin at 2. The marker
// is not in types_, so make_type("->") yields a different type.
TypeUniverse::TypeUniverse() : next_id_(2), app_type_(1, "->", {}) {}

TypeUniverse::~TypeUniverse() {
  for (Type* t : types_) {
    delete t;
  }
  for (const Type* t : pending_) {
    delete t;
  }
}

const Type* TypeUniverse::lookup_or_add(Type& key) {
  Type* k = &key;
  if (!types_.empty()) {
    auto it = types_.find(k);
    if (it != types_.end()) {
      return *it;
    }
  }
  // The key is moved from here and serves one lookup only. The id counter advances after the
  // insert, so a throw uses up no id.
  Type* t = new Type(next_id_, std::move(key.name_), std::move(key.components_));
  try {
    types_.insert(t);
  } catch (...) {
    delete t;
    throw;
  }
  ++next_id_;
  return t;
}

const Type* TypeUniverse::make_type(const std::string& name) {
  Type key(0, name, {});
  return lookup_or_add(key);
}

const Type* TypeUniverse::make_type(const std::vector<const Type*>& components) {
  Type key(0, std::string(), components);
  return lookup_or_add(key);
}

// Climbs a's chain of direct supertypes, which ends because set_subtype refuses cycles. At the
// top, compound types are compared position by position: with Int below Real, T(->, Int, Int) is
// below T(->, Real, Real).
bool TypeUniverse::is_subtype(const Type* a, const Type* b) const {
  if (a == b) {
    return true;
  }
  for (;;) {
    auto it = subtypes_.find(a);
    if (it == subtypes_.end()) {
      break;
    }
    a = it->second;
    if (a == b) {
      return true;
    }
  }
  if (a->is_simple() || a->get_num_components() != b->get_num_components()) {
    return false;
  }
  for (std::size_t i = 0; i < a->components_.size(); ++i) {
    if (!is_subtype(a->components_[i], b->components_[i])) {
      return false;
    }
  }
  return true;
}

void TypeUniverse::set_subtype(const Type* super, const Type* sub) {
  if (super == &app_type_ || sub == &app_type_) {
    throw error("the special application type can't occur in the subtype relation");
  }
  // The climb in is_subtype relies on each type having at most one direct supertype.
  if (subtypes_.find(sub) != subtypes_.end()) {
    throw error(sub->to_str() + " is already a subtype of another type");
  }
  if (is_subtype(super, sub)) {
    throw error(super->to_str() + " is a subtype of " + sub->to_str());
  }
  subtypes_[sub] = super;
}

void TypeUniverse::remove_type(const Type* t) {
  if (!pending_.insert(t).second) {
    return;
  }
  // Only t itself leaves the table: a type made under the same name or
  // components after an earlier removal of t must stay registered.
  Type* k = const_cast<Type*>(t);
  auto it = types_.find(k);
  if (it != types_.end() && *it == t) {
    types_.erase(k);
  }
  // Entries naming t as the supertype stay until gc().
  subtypes_.erase(t);
}

// The components of a kept type must be in keep too, because they are not followed here.
void TypeUniverse::gc(const hsh::HashSet<const Type*>& keep) {
  uint64_t max = 1;
  std::vector<Type*> dropped;
  for (Type* t : types_) {
    if (keep.count(t)) {
      if (t->id_ > max) {
        max = t->id_;
      }
    } else {
      dropped.push_back(t);
    }
  }
  // Erasing hashes a type through its components' ids, so nothing may be deleted before this loop
  // ends.
  for (Type* t : dropped) {
    types_.erase(t);
    subtypes_.erase(t);
    pending_.insert(t);
  }

  std::vector<const Type*> orphans;
  for (const auto& entry : subtypes_) {
    if (pending_.count(entry.second)) {
      orphans.push_back(entry.first);
    }
  }
  for (const Type* t : orphans) {
    subtypes_.erase(t);
  }
  // A type taken out earlier that is still in use stays allocated until a
  // collection that does not keep it, and its id stays taken meanwhile.
  std::vector<const Type*> doomed;
  for (const Type* t : pending_) {
    if (keep.count(t)) {
      if (t->id_ > max) {
        max = t->id_;
      }
    } else {
      doomed.push_back(t);
    }
  }
  // Ids above the highest survivor are handed out again: if 2, 5 and 7 survive, the next is 8 and
  // the gaps stay unused.
  next_id_ = max + 1;
  for (const Type* t : doomed) {
    pending_.erase(t);
    delete t;
  }
}

}  // namespace zolt
