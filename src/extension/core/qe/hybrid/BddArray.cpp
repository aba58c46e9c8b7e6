// Arrays of BDDs read as their conjunction, and the stack of arrays the
// hybrid engine's walks take their cofactor arrays from.
#include "extension/core/qe/hybrid/BddArray.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "kit/Assert.h"

// Keeps a conjunction as separate BDDs instead of one large one, and answers questions about it
// from the top variables of its elements. Insertion takes its own reference and lowers the
// recorded top level; a walk can read that level, split the array into then and else cofactors and
// repeat on the results, with output arrays lent by the stack. An output array must be empty
// before it is filled, and neither push nor pop empties it, so clearing falls to the user. An
// empty array reads as true.
struct BddArray_TAG {
  DDMgr_ptr dd;                   // the manager of the elements (not owned)
  std::vector<bdd_handle> slots;  // one reference per element in use; later slots stale or null
  int level;                      // smallest top level of the elements inserted since the last clear
  int index;                      // smallest top variable index of those elements
  int size;                       // the number of elements in use
};

struct BddArrayStack_TAG {
  std::vector<BddArray_ptr> arrays;  // made at creation; position 0 is never handed out
  int top;                           // the position of the array last pushed, 0 when empty
};

namespace {

// The level and index of a constant: below every variable.
constexpr int kConstantLevel = INT_MAX;

// Constants have no position in the variable order, so they get the largest level and never win a
// minimum.
int top_level(DDMgr_ptr dd, bdd_handle b) { return bdd_isleaf(b) ? kConstantLevel : bdd_readperm(dd, b); }

bdd_handle then_of(DDMgr_ptr dd, bdd_handle b) { return BddArray_cofactor_then(dd, b); }
bdd_handle else_of(DDMgr_ptr dd, bdd_handle b) { return BddArray_cofactor_else(dd, b); }

void cofactors_at_level(BddArray_ptr self, BddArray_ptr out, int level, bool then_side) {
  DDMgr_ptr dd = self->dd;
  // Leftover elements would be conjoined with the new cofactors and change the meaning of the
  // result.
  TELD_ASSERT(out->size == 0);
  for (int i = 0; i < self->size; ++i) {
    bdd_handle b = self->slots[i];
    if (!bdd_isleaf(b) && bdd_readperm(dd, b) == level) {
      bdd_handle c = then_side ? then_of(dd, b) : else_of(dd, b);
      // One false conjunct makes the whole conjunction false, so the output shrinks to that single
      // element. The cofactor is borrowed from b, which self still holds, so clearing out does not
      // release it.
      if (bdd_is_false(dd, c)) {
        BddArray_clear(out);
        BddArray_insert(out, c);
        return;
      }
      if (!bdd_is_true(dd, c)) BddArray_insert(out, c);
    } else if (!bdd_is_true(dd, b)) {
      // An element whose top variable is not at this level is carried over unchanged, which is its
      // own cofactor when level is the array's smallest.
      BddArray_insert(out, b);
    }
  }
  // Every cofactor was true and got dropped. An explicit true keeps the result non-empty;
  // insertion takes its own reference, so the local one is freed.
  if (out->size == 0) {
    bdd_handle one = bdd_true(dd);
    BddArray_insert(out, one);
    bdd_free(dd, one);
  }
}

// What the elements at the array's level require of its variable there:
// a pair of flags (required true, required false).
void requirements(BddArray_ptr self, int level, bool* need_true, bool* need_false) {
  DDMgr_ptr dd = self->dd;
  *need_true = *need_false = false;
  for (int i = 0; i < self->size; ++i) {
    bdd_handle b = self->slots[i];
    // Only elements with their root at this level are looked at, so a requirement buried deeper in
    // another element goes unnoticed.
    if (bdd_isleaf(b) || bdd_readperm(dd, b) != level) continue;
    const bool t_false = bdd_is_false(dd, then_of(dd, b));
    const bool e_false = bdd_is_false(dd, else_of(dd, b));
    // A false then branch leaves only the else side, so the variable must be false. For x & y with
    // x on top, the else branch is false and x is required true.
    if (t_false && !e_false) *need_false = true;
    if (e_false && !t_false) *need_true = true;
  }
}

// Recursion follows the left operand and the loop follows the right one, so a long right-nested
// chain does not deepen the stack. Operands come out left to right: (a & b) & c gives a, b, c.
void flatten_conjuncts(node_ptr f, std::vector<node_ptr>* out) {
  while (f != Nil && node_get_type(f) == AND) {
    flatten_conjuncts(car(f), out);
    f = cdr(f);
  }
  out->push_back(f);
}

void print_wff(BddEnc_ptr enc, bdd_handle b, std::FILE* file) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  print_node(MarvoEnv_get_wff_printer(env), file, BddEnc_bdd_to_expr(enc, b));
}

}  // namespace

bdd_handle BddArray_cofactor_then(DDMgr_ptr dd, bdd_handle b) {
  bdd_handle t = bdd_then(dd, b);
  // The children belong to the regular node, so a complement mark on b has to be pushed onto the
  // child. If !x is stored as the complemented node of x, its then child is true and the result is
  // false. The result is a borrowed reference; callers do not free it.
  return bdd_iscomplement(dd, b) ? Bdx_Not(t) : t;
}

bdd_handle BddArray_cofactor_else(DDMgr_ptr dd, bdd_handle b) {
  bdd_handle e = bdd_else(dd, b);
  return bdd_iscomplement(dd, b) ? Bdx_Not(e) : e;
}

BddArray_ptr BddArray_create(DDMgr_ptr dd, int capacity) {
  // The slots start out null and capacity is only a starting size, since insertion grows the
  // vector when it is full.
  auto* self = new BddArray_TAG{dd, std::vector<bdd_handle>(capacity > 0 ? capacity : 0, nullptr), kConstantLevel,
                                kConstantLevel, 0};
  return self;
}

void BddArray_destroy(BddArray_ptr self) {
  for (bdd_handle b : self->slots) {
    // Insertion fills the slots from the front, so the first null marks the end of the held
    // references.
    if (b == nullptr) break;
    bdd_free(self->dd, b);
  }
  delete self;
}

void BddArray_clear(BddArray_ptr self) {
  for (bdd_handle& b : self->slots) {
    if (b == nullptr) break;
    bdd_free(self->dd, b);
    // Resetting the slot to null keeps a later insert, clear or destroy from freeing the same
    // reference again.
    b = nullptr;
  }
  self->size = 0;
  self->level = kConstantLevel;
  self->index = kConstantLevel;
}

void BddArray_insert(BddArray_ptr self, bdd_handle bdd) {
  // Constants leave level and index untouched. The two minimums are taken separately, so under a
  // reordered variable order they may belong to different variables.
  if (!bdd_isleaf(bdd)) {
    self->level = std::min(self->level, bdd_readperm(self->dd, bdd));
    self->index = std::min(self->index, bdd_index(self->dd, bdd));
  }
  // The array holds its own reference, so the caller keeps, and must still free, the one it
  // passed.
  bdd_handle held = bdd_dup(bdd);
  if (self->size == static_cast<int>(self->slots.size())) {
    self->slots.push_back(held);
  } else {
    bdd_handle& slot = self->slots[self->size];
    if (slot != nullptr) bdd_free(self->dd, slot);
    slot = held;
  }
  ++self->size;
}

int BddArray_level(BddArray_ptr self) { return self->level; }
int BddArray_index(BddArray_ptr self) { return self->index; }
int BddArray_get_size(BddArray_ptr self) { return self->size; }
DDMgr_ptr BddArray_get_dd(BddArray_ptr self) { return self->dd; }

bdd_handle BddArray_get_element_at_index(BddArray_ptr self, int i) {
  TELD_ASSERT(i >= 0 && i < static_cast<int>(self->slots.size()));
  // The reference still belongs to the array; a caller that needs it after a clear or destroy must
  // duplicate it.
  return self->slots[i];
}

void BddArray_then_at_level(BddArray_ptr self, BddArray_ptr out, int level) {
  cofactors_at_level(self, out, level, true);
}

void BddArray_else_at_level(BddArray_ptr self, BddArray_ptr out, int level) {
  cofactors_at_level(self, out, level, false);
}

// A true answer is certain, a false one is not. The elements x and !x conflict at once, but with x
// above y the pair x & y and !y gives false although their conjunction is false, because !y has
// its root below the level examined.
bool BddArray_any_zero(BddArray_ptr self) {
  for (int i = 0; i < self->size; ++i) {
    if (bdd_is_false(self->dd, self->slots[i])) return true;
  }
  bool need_true = false;
  bool need_false = false;
  requirements(self, self->level, &need_true, &need_false);
  return need_true && need_false;
}

// Checks the elements one by one without building anything; an empty array counts as all true.
bool BddArray_all_one(BddArray_ptr self) {
  for (int i = 0; i < self->size; ++i) {
    if (!bdd_is_true(self->dd, self->slots[i])) return false;
  }
  return true;
}

// The answer comes only from elements rooted at the variable's own level. BDD_ARRAY_FREE therefore
// means that none of those roots forces a value, not that the conjunction leaves the variable
// open.
int BddArray_get_value(BddArray_ptr self, bdd_handle variable) {
  bool need_true = false;
  bool need_false = false;
  requirements(self, top_level(self->dd, variable), &need_true, &need_false);
  if (need_true && need_false) return BDD_ARRAY_CONFLICT;
  if (need_true) return BDD_ARRAY_TRUE;
  if (need_false) return BDD_ARRAY_FALSE;
  return BDD_ARRAY_FREE;
}

bdd_handle BddArray_get_monolithicbdd(BddArray_ptr self) {
  BddHeld acc(self->dd, bdd_true(self->dd));
  for (int i = 0; i < self->size; ++i) {
    // A false element settles the result without further conjunctions. The caller receives a
    // reference to free on this path as on the normal one.
    if (bdd_is_false(self->dd, self->slots[i])) return bdd_false(self->dd);
    bdd_and_accumulate(self->dd, acc.ptr(), self->slots[i]);
  }
  return acc.release();
}

bdd_handle BddArray_get_supportbdd(BddArray_ptr self) {
  BddHeld acc(self->dd, bdd_true(self->dd));
  for (int i = 0; i < self->size; ++i) {
    bdd_handle b = self->slots[i];
    if (bdd_is_false(self->dd, b)) return bdd_false(self->dd);
    if (bdd_is_true(self->dd, b)) continue;
    BddHeld support(self->dd, bdd_support(self->dd, b));
    // Each support is a cube of variables, so conjoining them gives the union: x & y and y & z
    // yield x & y & z.
    bdd_and_accumulate(self->dd, acc.ptr(), support.get());
  }
  return acc.release();
}

BddArray_ptr BddArray_apply_threshold(BddArray_ptr self, int threshold) {
  DDMgr_ptr dd = self->dd;
  BddArray_ptr merged = BddArray_create(dd, 1);
  BddHeld acc(dd, bdd_true(dd));
  // Conjunctions grow: one that passes the bound is closed and a new one
  // started, so no merged element grows far beyond it.
  auto close = [&] {
    if (!bdd_is_true(dd, acc.get())) BddArray_insert(merged, acc.get());
    acc.reset(bdd_true(dd));
  };
  for (int i = 0; i < self->size; ++i) {
    bdd_handle b = self->slots[i];
    // An element already past the threshold is copied on its own, ahead of whatever is still
    // accumulating, so the element order can change while the conjunction does not.
    if (bdd_size(dd, b) > threshold) {
      BddArray_insert(merged, b);
    } else {
      bdd_and_accumulate(dd, acc.ptr(), b);
      if (bdd_size(dd, acc.get()) > threshold) close();
    }
  }
  // Stores the last unfinished conjunction. If it is true nothing is added, so an input of only
  // true elements gives an empty array.
  close();
  return merged;
}

BddArray_ptr BddArray_create_from_expr(BddEnc_ptr enc, node_ptr formula) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddArray_ptr self = BddArray_create(dd, 1);
  std::vector<node_ptr> conjuncts;
  flatten_conjuncts(formula, &conjuncts);
  // Destroys the half-built array if a conversion leaves the function by an exception; clearing
  // the pointer before the return hands the array to the caller.
  struct Undo {
    BddArray_ptr a;
    ~Undo() {
      if (a != nullptr) BddArray_destroy(a);
    }
  } undo{self};
  for (node_ptr c : conjuncts) {
    BddHeld b(dd, BddEnc_expr_to_bdd(enc, c, Nil));
    if (!bdd_is_true(dd, b.get())) BddArray_insert(self, b.get());
  }
  if (self->size == 0) {
    BddHeld one(dd, bdd_true(dd));
    BddArray_insert(self, one.get());
  }
  undo.a = nullptr;
  return self;
}

void BddArray_sort_by_level(BddArray_ptr self) {
  DDMgr_ptr dd = self->dd;
  // Sorts deepest level first, with constants in front: levels 2, 7 and a constant become
  // constant, 7, 2. Only slots in use take part, so the null ones stay at the end.
  std::stable_sort(self->slots.begin(), self->slots.begin() + self->size,
                   [dd](bdd_handle a, bdd_handle b) { return top_level(dd, a) > top_level(dd, b); });
}

void BddArray_gen_iter(BddArray_ptr, int* position) { *position = 0; }
bool BddArray_iter_is_end(BddArray_ptr self, int position) { return position >= self->size; }
void BddArray_iter_next(BddArray_ptr, int* position) { ++*position; }
bdd_handle BddArray_iter_get_element(BddArray_ptr self, int position) { return self->slots[position]; }
bool BddArray_iter_is_first(BddArray_ptr self, int position) { return self->size != 0 && position == 0; }
// On an empty array this is false for position 0, since the size is 0 and not 1.
bool BddArray_iter_is_last(BddArray_ptr self, int position) { return self->size == position + 1; }

void BddArray_print_minterms(BddArray_ptr self, std::FILE* file) {
  for (int i = 0; i < self->size; ++i) {
    std::fprintf(file, "BDD at index %d : ", i);
    std::fprintf(file, "\n");
    std::fflush(file);
    dd_printminterm(self->dd, self->slots[i], 0);
    std::fprintf(file, "\n");
  }
}

void BddArray_print_minterm_at_index(BddArray_ptr self, std::FILE* file, int i) {
  std::fprintf(file, "BDD at index %d : ", i);
  std::fflush(file);
  dd_printminterm(self->dd, self->slots[i], 0);
  std::fprintf(file, "\n");
}

void BddArray_print_wffs(BddEnc_ptr enc, BddArray_ptr self, std::FILE* file) {
  for (int i = 0; i < self->size; ++i) {
    std::fprintf(file, "BDD at index %d : ", i);
    std::fprintf(file, "\n");
    print_wff(enc, self->slots[i], file);
    std::fprintf(file, "\n");
  }
}

void BddArray_print_wff_at_index(BddEnc_ptr enc, BddArray_ptr self, std::FILE* file, int i) {
  std::fprintf(file, "BDD at index %d : ", i);
  print_wff(enc, self->slots[i], file);
  std::fprintf(file, "\n");
}

void BddArray_print_sizes(BddArray_ptr self, std::FILE* file) {
  std::fprintf(file, "[[ (%2d) : ", self->size);
  for (int i = 0; i < self->size; ++i) std::fprintf(file, "%3d;", bdd_size(self->dd, self->slots[i]));
  std::fprintf(file, "]]\n");
}

BddArrayStack_ptr BddArrayStack_create(DDMgr_ptr dd, int count, int capacity) {
  // Position 0 stays unused, so count arrays allow a depth of count - 1. With count 3, two pushes
  // succeed and the third is reported as an error.
  auto* self = new BddArrayStack_TAG{{}, 0};
  for (int i = 0; i < count; ++i) self->arrays.push_back(BddArray_create(dd, capacity));
  return self;
}

void BddArrayStack_destroy(BddArrayStack_ptr self) {
  // Frees all arrays, including those handed out by top or pop, so no such pointer may be used
  // afterwards.
  for (BddArray_ptr a : self->arrays) BddArray_destroy(a);
  delete self;
}

void BddArrayStack_push(BddArrayStack_ptr self) {
  if (self->top + 1 >= static_cast<int>(self->arrays.size())) {
    // The stack was sized for the walk before it started: a deeper walk
    // is a fault of that sizing, never a reason to write past the end.
    DDMgr_ptr dd = self->arrays.empty() ? nullptr : BddArray_get_dd(self->arrays[0]);
    TELD_ASSERT(dd != nullptr);
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(DDMgr_get_environment(dd)),
                            "BddArrayStack: %d arrays are not enough for the walk\n",
                            static_cast<int>(self->arrays.size()));
  }
  ++self->top;
}

BddArray_ptr BddArrayStack_top(BddArrayStack_ptr self) {
  TELD_ASSERT(self->top > 0);
  return self->arrays[self->top];
}

BddArray_ptr BddArrayStack_pop(BddArrayStack_ptr self) {
  TELD_ASSERT(self->top > 0);
  // The array still belongs to the stack and keeps its elements. It stays usable until a later
  // push makes the same position the top again.
  BddArray_ptr a = self->arrays[self->top];
  --self->top;
  return a;
}
