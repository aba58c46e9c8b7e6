// Simultaneous substitution over term DAGs.

#include "smt/terms/termmanager.h"
#include "smt/terms/termvisitor.h"

namespace zolt {

namespace {

// Rebuilds a term bottom-up, with the map serving both as the list of replacements and as the memo
// of finished images. Only subterms of the original term are looked up, never the replacements, so
// the substitution is simultaneous: x to y and y to x turn f(x, y) into f(y, x).
class SubstituteCallback {
 public:
  SubstituteCallback(TermManager* m, TermManager::TermMap* map) : m_(m), map_(map) {}

  int visit(const Term_* t, bool preorder) {
    if (preorder) {
      // A term that already has an image answers 1, so a replaced term does not need its arguments
      // rebuilt.
      return map_->count(t) ? 1 : 2;
    }
    if (map_->count(t)) {
      return 1;
    }
    args_.clear();
    const Symbol* s = t->get_symbol();
    bool binder = s->get_arity() == 2 && m_->is_quantifier(s);
    for (std::size_t i = 0, n = t->get_arity(); i < n; ++i) {
      // Needs the image of each argument to be in the map by now; operator[] on an absent one
      // would insert a null.
      const Term_* c = t->get_child(i);
      // The bound variable of a quantifier is never replaced: putting
      // another term there would bind a non-variable.
      args_.push_back(binder && i == 0 ? c : (*map_)[c]);
    }
    const Term_* image = m_->make_term(s, args_);
    (*map_)[t] = image;
    return 2;
  }

 private:
  TermManager* m_;
  TermManager::TermMap* map_;
  TermManager::TermList args_;
};

// A value may have a narrower type than its key, not a wider one.
bool compatible(const TypeUniverse* u, const Term_* key, const Term_* value) {
  const Type* vt = value->get_symbol()->get_output_type();
  const Type* kt = key->get_symbol()->get_output_type();
  return vt == kt || u->is_subtype(vt, kt);
}

}  // namespace

// The map grows by an entry for each term rebuilt, so it can be passed again only with the same
// replacements. If t is itself a key, its replacement is the result.
const Term_* TermManager::substitute(const Term_* t, TermMap& map, std::vector<bool>& marks, bool check) {
  if (check) {
    for (const auto& entry : map) {
      if (!compatible(universe_, entry.first, entry.second)) {
        throw error("substitution between terms of incompatible types");
      }
    }
  }
  TypecheckSwitch typecheck(*this, check);
  SubstituteCallback callback(this, &map);
  TermVisitor<SubstituteCallback> visitor(&callback, true, &marks);
  visitor.visit(t, true);
  return map[t];
}

const Term_* TermManager::substitute(const Term_* t, TermList::const_iterator from_begin,
                                     TermList::const_iterator from_end, TermList::const_iterator to_begin,
                                     TermList::const_iterator to_end, TermMap& map, std::vector<bool>& marks) {
  // Stops at the end of the shorter range. A key listed twice takes its last value, and a throw
  // leaves the earlier pairs in the map.
  for (; from_begin != from_end && to_begin != to_end; ++from_begin, ++to_begin) {
    if (typecheck_enabled_ && !compatible(universe_, *from_begin, *to_begin)) {
      throw error("substitution between terms of incompatible types");
    }
    map[*from_begin] = *to_begin;
  }
  // The new pairs were already checked above if type checking is on, hence false.
  return substitute(t, map, marks, false);
}

const Term_* TermManager::substitute(const Term_* t, const TermList& from, const TermList& to, TermMap& map,
                                     std::vector<bool>& marks) {
  // The range overload would silently drop the surplus of the longer list.
  if (from.size() != to.size()) {
    throw error("Incompatible arguments to substitute");
  }
  return substitute(t, from.begin(), from.end(), to.begin(), to.end(), map, marks);
}

const Term_* TermManager::substitute(const Term_* t, const TermList& from, const TermList& to) {
  // A fresh map keeps images of earlier calls out of this one.
  TermMap map;
  return substitute(t, from, to, map, visit_marks_);
}

const Term_* TermManager::substitute(const Term_* t, TermList::const_iterator from_begin,
                                     TermList::const_iterator from_end, TermList::const_iterator to_begin,
                                     TermList::const_iterator to_end) {
  TermMap map;
  return substitute(t, from_begin, from_end, to_begin, to_end, map, visit_marks_);
}

}  // namespace zolt
