// The label algebra of Sugar automata.
#include "extension/core/sugar/SugarLabel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "extension/core/sugar/SugarAutomaton.h"
#include "extension/core/sugar/SugarScc.h"
#include "extension/core/sugar/sugar_private.h"

namespace {

// Orders, tests and merges edge labels, which are arrays of literals read as a conjunction; a
// literal without a name is a constant, FALSE when negated is 1 and TRUE when it is 0. The literal
// comparisons share one order: FALSE, TRUE, then the names, with a negated name before the plain
// one. conflictc sorts by it to find contradictions between neighbours, while
// SugarAutomatonMergeLabelArray scans labels in the order they have.
const SugarLiteral* literal_at(const void* ref) { return *static_cast<SugarLiteral* const*>(ref); }

// The literal order; with names_only, a name and its negation are equal.
int compare_literals(const SugarLiteral* a, const SugarLiteral* b, bool names_only) {
  if (a->name == nullptr || b->name == nullptr) {
    if (a->name != nullptr) return 1;
    if (b->name != nullptr) return -1;
    return b->negated - a->negated;  // FALSE (negated 1) first
  }
  const int by_name = std::strcmp(a->name, b->name);
  // compareLabelNew keeps p and its negation apart, the negation first; compareLabel stops here
  // and calls them equal.
  if (by_name != 0 || names_only) return by_name;
  return b->negated - a->negated;
}

array_t* false_label() {
  array_t* label = array_alloc(SugarLiteral*, 1);
  array_insert_last(SugarLiteral*, label, sugar_literal_new(nullptr, 1));
  return label;
}

}  // namespace

int compareLabelNew(const void* ra, const void* rb) { return compare_literals(literal_at(ra), literal_at(rb), false); }

int compareLabel(const void* ra, const void* rb) { return compare_literals(literal_at(ra), literal_at(rb), true); }

int SugarCompareNodeID(const void* ra, const void* rb) {
  return (*static_cast<SugarNode* const*>(ra))->id - (*static_cast<SugarNode* const*>(rb))->id;
}

int compareVertex(const void* ra, const void* rb) {
  if (ra == nullptr || rb == nullptr) return 0;
  return lsCompareVertex(*static_cast<SugarNode* const*>(ra), *static_cast<SugarNode* const*>(rb));
}

// Takes the nodes themselves, where compareVertex takes pointers to array slots; a null compares
// equal to anything.
int lsCompareVertex(lsGeneric a, lsGeneric b) {
  if (a == nullptr || b == nullptr) return 0;
  return static_cast<SugarNode*>(a)->id - static_cast<SugarNode*>(b)->id;
}

int compareEdge(const void* ra, const void* rb) {
  // Addresses are compared, not subtracted, as their difference may not fit an int. The order says
  // nothing about what the edges hold.
  const auto a = reinterpret_cast<std::uintptr_t>(*static_cast<SugarEdge* const*>(ra));
  const auto b = reinterpret_cast<std::uintptr_t>(*static_cast<SugarEdge* const*>(rb));
  return a < b ? -1 : a > b ? 1 : 0;
}

// Returns 1 when the labels contradict each other, else 0; out may be null and otherwise receives
// copies of the joined literals. For [p] and [!p, q] the sorted order is !p, p, q: !p is copied,
// then p meets its neighbour's name and the result is 1, so on a conflict out can hold a partial
// label.
int conflictc(array_t* first, array_t* second, array_t* out) {
  array_t* m = array_dup(first);
  array_append(m, second);
  array_sort(m, compareLabelNew);
  // With equal literals removed, two neighbours of one name can only be a literal and its
  // negation.
  array_uniq(m, compareLabelNew, nullptr);
  int result = 0;
  int i = 0;
  // Constants sort to the front: a FALSE decides at once, a TRUE is passed over.
  for (; i < array_n(m); ++i) {
    SugarLiteral* l = array_fetch(SugarLiteral*, m, i);
    if (l->name != nullptr) break;
    if (l->negated) {
      result = 1;
      break;
    }
  }
  if (result == 0 && i < array_n(m)) {
    if (out != nullptr) array_insert_last(SugarLiteral*, out, sugar_literal_copy(array_fetch(SugarLiteral*, m, i)));
    for (++i; i < array_n(m); ++i) {
      SugarLiteral* l = array_fetch(SugarLiteral*, m, i);
      SugarLiteral* previous = array_fetch(SugarLiteral*, m, i - 1);
      if (sugar_literal_is_false(l) ||
          (l->name != nullptr && previous->name != nullptr && std::strcmp(l->name, previous->name) == 0)) {
        result = 1;
        break;
      }
      if (l->name != nullptr && out != nullptr) array_insert_last(SugarLiteral*, out, sugar_literal_copy(l));
    }
  }
  // Nothing but TRUE was found, so the joined label is TRUE; two empty labels leave out empty.
  if (result == 0 && out != nullptr && array_n(out) == 0 && array_n(m) > 0) {
    array_insert_last(SugarLiteral*, out, sugar_literal_new(nullptr, 0));
  }
  // Only the array goes; its literals still belong to first and second.
  array_free(m);
  return result;
}

// Builds the conjunction in a copy of second, which the caller then owns. [p] with [TRUE, q] gives
// [p, q], and [p] with [!p, q] gives [FALSE].
array_t* SugarAutomatonMergeLabelArray(array_t* first, array_t* second) {
  array_t* r = sugar_label_copy(second);
  bool contradiction = false;
  for (int i = 0; i < array_n(first) && !contradiction; ++i) {
    SugarLiteral* x = array_fetch(SugarLiteral*, first, i);
    if (sugar_literal_is_false(x)) {
      contradiction = true;
    } else if (x->name == nullptr) {
      // TRUE adds nothing to r, so only a FALSE already there matters.
      for (int j = 0; j < array_n(r); ++j)
        contradiction = contradiction || sugar_literal_is_false(array_fetch(SugarLiteral*, r, j));
    } else {
      // One scan of r: a TRUE is overwritten by x and the scan goes on; x
      // itself ends it, its negation or FALSE makes the result [FALSE].
      bool placed = false;
      for (int j = 0; j < array_n(r); ++j) {
        SugarLiteral* y = array_fetch(SugarLiteral*, r, j);
        if (sugar_literal_is_false(y)) {
          contradiction = true;
          break;
        }
        if (y->name == nullptr) {
          y->name = x->name;
          y->negated = x->negated;
          placed = true;
        } else if (std::strcmp(y->name, x->name) == 0) {
          if (y->negated != x->negated) contradiction = true;
          placed = true;
          break;
        }
      }
      if (!contradiction && !placed) array_insert_last(SugarLiteral*, r, sugar_literal_copy(x));
    }
  }
  if (!contradiction) return r;
  // The half-merged copy is given up for a label of one FALSE literal.
  SugarLabel_free(r);
  return false_label();
}
