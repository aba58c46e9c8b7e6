// Evaluation of expressions under the BDD encoding: every sub-expression
// becomes an AddArray (one ADD, or one per bit of a word) through the
// encoding's cache; symbols are evaluated once under their names.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/dd/operators.h"
#include "checker/core/enc/bdd/BddEnc_private.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Owns an AddArray until it is handed on; a fatal report unwinding
// through an evaluation releases what the frames hold.
struct ArrayRelease {
  DDMgr_ptr dd;
  void operator()(AddArray_TAG* a) const {
    if (a != nullptr) AddArray_destroy(dd, a);
  }
};
typedef std::unique_ptr<AddArray_TAG, ArrayRelease> Arr;

struct AddRelease {
  DDMgr_ptr dd;
  void operator()(DiagramNode* a) const {
    if (a != nullptr) add_free(dd, a);
  }
};
typedef std::unique_ptr<DiagramNode, AddRelease> Add;

Arr hold(BddEnc_ptr self, AddArray_ptr a) { return Arr(a, ArrayRelease{self->dd}); }
Add hold_add(BddEnc_ptr self, add_handle a) { return Add(a, AddRelease{self->dd}); }

bool verbose_gt(BddEnc_ptr self, int level) { return opt_verbose_level_gt(bdd_enc_opts(self), level); }

// The logger's indentation, undone on every path.
class Indent {
 public:
  Indent(BddEnc_ptr self, bool on) : logger_(bdd_enc_logger(self)), on_(on) {
    if (on_) Logger_inc_indent_size(logger_);
  }
  ~Indent() { undo(); }
  void undo() {
    if (on_) Logger_dec_indent_size(logger_);
    on_ = false;
  }
  Indent(const Indent&) = delete;
  Indent& operator=(const Indent&) = delete;

 private:
  Logger_ptr logger_;
  bool on_;
};

// The marker stored under a symbol while it is evaluated. A fatal report
// unwinding through the evaluation takes it out again: left behind, it
// would make the next evaluation of the symbol report a circular
// definition instead of the real error.
class Marker {
 public:
  Marker(BddEnc_ptr self, node_ptr name) : self_(self), name_(name) {
    BddEncCache_set_evaluation(self->cache, name, BDD_ENC_CACHE_EVALUATING);
  }
  ~Marker() {
    if (armed_ && BddEncCache_is_evaluation_marked(self_->cache, name_)) {
      BddEncCache_remove_evaluation(self_->cache, name_);
    }
  }
  void done() { armed_ = false; }
  Marker(const Marker&) = delete;
  Marker& operator=(const Marker&) = delete;

 private:
  BddEnc_ptr self_;
  node_ptr name_;
  bool armed_ = true;
};

// The model line, restored on every path.
class LineGuard {
 public:
  explicit LineGuard(int line) : saved_(marvo_yylineno) { marvo_yylineno = line; }
  ~LineGuard() { marvo_yylineno = saved_; }
  LineGuard(const LineGuard&) = delete;
  LineGuard& operator=(const LineGuard&) = delete;

 private:
  int saved_;
};

class ConstantFlag {
 public:
  explicit ConstantFlag(BddEnc_ptr self) : self_(self), saved_(self->enforce_constant) {
    self->enforce_constant = true;
  }
  ~ConstantFlag() { restore(); }
  void restore() { self_->enforce_constant = saved_; }
  ConstantFlag(const ConstantFlag&) = delete;
  ConstantFlag& operator=(const ConstantFlag&) = delete;

 private:
  BddEnc_ptr self_;
  bool saved_;
};

AddArray_ptr eval(BddEnc_ptr self, node_ptr expr, node_ptr context);
AddArray_ptr eval_recur(BddEnc_ptr self, node_ptr expr, node_ptr context);

node_ptr find(BddEnc_ptr self, int kind, node_ptr left, node_ptr right) {
  return NodeMgr_find_node(bdd_enc_nodes(self), kind, left, right);
}

AddArray_ptr single(add_handle a) { return AddArray_from_add(a); }

// Puts a (taking over its reference) at position i, releasing the ADD that
// stood there.
void replace_n(BddEnc_ptr self, AddArray_ptr array, int i, add_handle a) {
  add_handle old = AddArray_get_n(array, i);
  AddArray_set_n(array, i, a);
  add_free(self->dd, old);
}

void set_the_node(BddEnc_ptr self, node_ptr expr) { ErrorMgr_set_the_node(bdd_enc_errmgr(self), expr); }

// The layer that declares a variable (for a bit, its scalar variable's) is
// committed when it is not yet.
void commit_declaring_layer(BddEnc_ptr self, node_ptr name) {
  SymbTable_ptr st = bdd_enc_symb_table(self);
  node_ptr var = name;
  // Bits live in the boolean companion layer: committing that layer on its
  // own would create them twice once their scalar layer follows.
  if (node_get_type(var) == BIT) var = BoolEnc_get_scalar_var_from_bit(bdd_enc_bool_enc(self), var);
  SymbLayer_ptr layer = SymbTable_symbol_get_layer(st, var);
  if (layer == nullptr) return;
  const char* layer_name = SymbLayer_get_name(layer);
  if (!BaseEnc_layer_occurs(BASE_ENC(self), layer_name)) BaseEnc_commit_layer(BASE_ENC(self), layer_name);
}

SymbType_ptr type_of(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  SymbType_ptr type = TypeChecker_get_expression_type(self->type_checker, expr, context);
  if (type == nullptr || SymbType_is_error(type)) {
    ErrorMgr_internal_error(bdd_enc_errmgr(self), "bdd_enc_is_bit_vector: invalid or empty type");
  }
  return type;
}

bool is_word(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  return SymbType_is_word(type_of(self, expr, context));
}

// Element-wise boolean connectives; AND and OR stop at a constant operand.
AddArray_ptr binary_add_op(BddEnc_ptr self, node_ptr expr, node_ptr context, AddBinaryFn op, int kind) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(bdd_enc_env(self));
  if (kind == AND && cdr(expr) == ExprMgr_false(em)) return eval(self, cdr(expr), context);
  if (kind == OR && cdr(expr) == ExprMgr_true(em)) return eval(self, cdr(expr), context);
  Arr left = hold(self, eval(self, car(expr), context));
  if (AddArray_get_size(left.get()) == 1) {
    add_handle l = AddArray_get_n(left.get(), 0);
    if ((kind == AND && add_is_false(self->dd, l)) || (kind == OR && add_is_true(self->dd, l))) return left.release();
  }
  Arr right = hold(self, eval(self, cdr(expr), context));
  return AddArray_word_apply_binary(self->dd, left.get(), right.get(), op);
}

// ADDs whose paths are kept at once; each holds its ADD alive.
constexpr std::size_t kLeafPathsKept = 16;

// The root-to-leaf paths of f, walked on the first comparison of f with a
// constant and kept while f is among the last ones compared.
const BddEncLeafPaths& leaf_paths_of(BddEnc_ptr self, add_handle f) {
  auto found = self->leaf_paths.find(f);
  if (found != self->leaf_paths.end()) return found->second;
  if (self->leaf_paths.size() >= kLeafPathsKept) BddEnc_clear_leaf_paths(self);
  BddEncLeafPaths paths;
  // A shared node is on several paths: past a few paths per node the
  // paths cost more than walking f once per constant does.
  const std::size_t budget = 4 * static_cast<std::size_t>(add_size(self->dd, f)) + 64;
  struct Frame {
    add_handle node;
    std::size_t depth;
    int literal;
  };
  std::vector<Frame> stack{{f, 0, -1}};
  std::vector<int> path;
  bool usable = true;
  while (!stack.empty() && usable) {
    const Frame frame = stack.back();
    stack.pop_back();
    path.resize(frame.depth);
    if (frame.literal >= 0) path.push_back(frame.literal);
    if (add_isleaf(frame.node)) {
      node_ptr leaf = add_get_leaf(self->dd, frame.node);
      if ((leaf != Nil && node_get_type(leaf) == FAILURE) || paths.begin.size() >= budget) {
        usable = false;
        break;
      }
      paths.by_leaf[leaf].push_back(paths.begin.size());
      paths.begin.push_back(paths.literals.size());
      paths.literals.insert(paths.literals.end(), path.begin(), path.end());
      continue;
    }
    const int index = add_index(self->dd, frame.node);
    stack.push_back({add_else(self->dd, frame.node), path.size(), 2 * index});
    stack.push_back({add_then(self->dd, frame.node), path.size(), 2 * index + 1});
  }
  paths.usable = usable;
  if (usable) {
    paths.begin.push_back(paths.literals.size());
  } else {
    paths = BddEncLeafPaths{};
  }
  return self->leaf_paths.emplace(add_dup(f), std::move(paths)).first->second;
}

// f = c as the disjunction of the cubes of c's paths in f: each assignment
// follows one path of f, so the result is the function, and the ADD, that
// comparing leaf by leaf gives.
add_handle leaf_indicator(BddEnc_ptr self, const BddEncLeafPaths& paths, node_ptr c) {
  DDMgr_ptr dd = self->dd;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(bdd_enc_env(self));
  Add no = hold_add(self, add_leaf(dd, ExprMgr_false(em)));
  Add result = hold_add(self, add_dup(no.get()));
  auto found = paths.by_leaf.find(c);
  if (found == paths.by_leaf.end()) return result.release();
  for (std::size_t k : found->second) {
    Add cube = hold_add(self, add_leaf(dd, ExprMgr_true(em)));
    // From the leaf up, so that each variable goes on top of the cube.
    for (std::size_t j = paths.begin[k + 1]; j-- > paths.begin[k];) {
      const int literal = paths.literals[j];
      Add var = hold_add(self, add_new_var_with_index(dd, literal >> 1));
      cube.reset((literal & 1) != 0 ? add_ifthenelse(dd, var.get(), cube.get(), no.get())
                                    : add_ifthenelse(dd, var.get(), no.get(), cube.get()));
    }
    result.reset(add_or(dd, result.get(), cube.get()));
  }
  return result.release();
}

// An equality (or disequality) of an ADD and a constant through the ADD's
// paths, or null where leaf by leaf is the way.
add_handle compare_with_constant(BddEnc_ptr self, DdLeafOp op, add_handle a, add_handle b) {
  if (op != node_equal && op != node_not_equal) return nullptr;
  if (add_isleaf(a) == add_isleaf(b)) return nullptr;
  add_handle f = add_isleaf(a) ? b : a;
  node_ptr c = add_get_leaf(self->dd, add_isleaf(a) ? a : b);
  if (c != Nil && node_get_type(c) == FAILURE) return nullptr;
  const BddEncLeafPaths& paths = leaf_paths_of(self, f);
  if (!paths.usable) return nullptr;
  Add same = hold_add(self, leaf_indicator(self, paths, c));
  if (op == node_equal) return same.release();
  return add_not(self->dd, same.get());
}

// ---- Comparisons of large ranges by their bits ----------------------------------------

// A term of a comparison over ranges: its value is low plus the number
// its digits make.
struct RangeTerm {
  std::vector<Add> bits;  // least significant first, 0/1 ADDs
  long long low = 0;      // the least value the term takes
  long long high = 0;     // the greatest value the term takes
};

// Values of terms compared by their bits stay within the NUMBER leaves
// the value by value comparison reads.
constexpr long long kRangeTermMax = (1LL << 30) - 1;

bool within_limit(long long v) { return v >= -kRangeTermMax && v <= kRangeTermMax; }

int bits_to_hold(long long high) {
  int width = 1;
  while ((1LL << width) <= high) ++width;
  return width;
}

Add zero_add(BddEnc_ptr self) { return hold_add(self, add_false(self->dd)); }

// The term's digits padded with zeros to width.
void widen(BddEnc_ptr self, RangeTerm* t, int width) {
  while (static_cast<int>(t->bits.size()) < width) t->bits.push_back(zero_add(self));
}

// The digits of a number v >= 0.
std::vector<Add> digits_of(BddEnc_ptr self, long long v) {
  std::vector<Add> bits;
  for (int j = 0; j < bits_to_hold(v); ++j) {
    bits.push_back(hold_add(self, ((v >> j) & 1) != 0 ? add_true(self->dd) : add_false(self->dd)));
  }
  return bits;
}

// The sum of two numbers of digits, wide enough for the sum of their
// greatest values, by a ripple of carries.
std::vector<Add> add_digits(BddEnc_ptr self, RangeTerm a, RangeTerm b, int width) {
  DDMgr_ptr dd = self->dd;
  widen(self, &a, width);
  widen(self, &b, width);
  std::vector<Add> sum;
  Add carry = zero_add(self);
  for (int j = 0; j < width; ++j) {
    Add half = hold_add(self, add_xor(dd, a.bits[j].get(), b.bits[j].get()));
    sum.push_back(hold_add(self, add_xor(dd, half.get(), carry.get())));
    Add both = hold_add(self, add_and(dd, a.bits[j].get(), b.bits[j].get()));
    Add on = hold_add(self, add_and(dd, half.get(), carry.get()));
    carry.reset(add_or(dd, both.get(), on.get()));
  }
  return sum;
}

// The term's digits with the constant k >= 0 added, its low bound k lower:
// the same value, over digits that count from low - k.
void lower_base(BddEnc_ptr self, RangeTerm* t, long long k) {
  if (k == 0) return;
  RangeTerm offset;
  offset.bits = digits_of(self, k);
  offset.high = k;
  const long long span = t->high - t->low;
  t->bits = add_digits(self, std::move(*t), std::move(offset), bits_to_hold(span + k));
  t->low -= k;
}

// The digits of high - low - v for the digits of v, a number from 0 to
// high - low: the complement of v plus high - low + 1, cut to the width
// of high - low (the sum exceeds 2^width by exactly the result).
std::vector<Add> complement_digits(BddEnc_ptr self, RangeTerm t) {
  const long long span = t.high - t.low;
  const int width = bits_to_hold(span);
  widen(self, &t, width);
  RangeTerm flipped, offset;
  for (int j = 0; j < width; ++j) flipped.bits.push_back(hold_add(self, add_not(self->dd, t.bits[j].get())));
  flipped.high = (1LL << width) - 1;
  offset.bits = digits_of(self, span + 1);
  offset.high = span + 1;
  std::vector<Add> sum = add_digits(self, std::move(flipped), std::move(offset), width + 1);
  sum.resize(static_cast<std::size_t>(width));
  return sum;
}

// The term e in the context as the digits of its value, where e is made of
// constants, ranges of integers (as the place bits of the encoding give
// them), DEFINEs of such terms, next, sums and differences; *large is set
// when a range of it is large.
bool range_term(BddEnc_ptr self, node_ptr e, node_ptr ctx, bool next, RangeTerm* out, bool* large) {
  if (e == Nil) return false;
  SymbTable_ptr st = bdd_enc_symb_table(self);
  switch (node_get_type(e)) {
    case NUMBER: {
      const long long v = node_get_int(e);
      if (!within_limit(v)) return false;
      out->bits = digits_of(self, 0);
      out->low = out->high = v;
      return true;
    }
    case CONTEXT:
      return range_term(self, cdr(e), car(e), next, out, large);
    case NEXT:
      return !next && range_term(self, car(e), ctx, true, out, large);
    case PLUS: {
      RangeTerm a, b;
      if (!range_term(self, car(e), ctx, next, &a, large) || !range_term(self, cdr(e), ctx, next, &b, large)) {
        return false;
      }
      if (!within_limit(a.low + b.low) || !within_limit(a.high + b.high)) return false;
      out->low = a.low + b.low;
      out->high = a.high + b.high;
      out->bits = add_digits(self, std::move(a), std::move(b), bits_to_hold(out->high - out->low));
      return true;
    }
    case MINUS: {
      // a - b is (low_a - high_b) + digits_a + (high_b - b).
      RangeTerm a, b;
      if (!range_term(self, car(e), ctx, next, &a, large) || !range_term(self, cdr(e), ctx, next, &b, large)) {
        return false;
      }
      if (!within_limit(a.low - b.high) || !within_limit(a.high - b.low)) return false;
      out->low = a.low - b.high;
      out->high = a.high - b.low;
      RangeTerm negated;
      negated.high = b.high - b.low;
      negated.bits = complement_digits(self, std::move(b));
      a.high -= a.low;
      a.low = 0;
      out->bits = add_digits(self, std::move(a), std::move(negated), bits_to_hold(out->high - out->low));
      return true;
    }
    case ATOM:
    case DOT:
    case ARRAY: {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, ctx);
      if (ResolveSymbol_is_error(rs) || ResolveSymbol_is_undefined(rs)) return false;
      node_ptr name = ResolveSymbol_get_resolved_name(rs);
      if (ResolveSymbol_is_define(rs)) {
        node_ptr body = SymbTable_get_define_flatten_body(st, name);
        return body != Nil && range_term(self, body, Nil, next, out, large);
      }
      if (!ResolveSymbol_is_var(rs)) return false;
      SymbType_ptr type = SymbTable_get_var_type(st, name);
      if (type == nullptr || !SymbType_is_range(type)) return false;
      const long long low = SymbType_get_range_lower_bound(type);
      const long long high = SymbType_get_range_upper_bound(type);
      if (!within_limit(low) || !within_limit(high)) return false;
      commit_declaring_layer(self, name);
      const std::vector<node_ptr> place = BoolEnc_get_range_place_bits(bdd_enc_bool_enc(self), name);
      if (place.empty()) return false;
      out->bits.clear();
      for (node_ptr bit : place) {
        Arr value = hold(self, eval(self, bit, Nil));
        add_handle a = AddArray_get_n(value.get(), 0);
        out->bits.push_back(hold_add(self, next ? BddEnc_state_var_to_next_state_var_add(self, a) : add_dup(a)));
      }
      out->low = low;
      out->high = high;
      *large = *large || SymbType_is_large_range(type);
      return true;
    }
    default:
      return false;
  }
}

// A comparison of terms over ranges by their digits, or null where one
// side is not such a term or no large range is read: the value by value
// comparison builds an ADD with a leaf per value of each large range,
// this one a circuit over its bits. Both give the same function of the
// bits, hence the same diagram.
AddArray_ptr range_comparison(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  const int kind = node_get_type(expr);
  bool large = false;
  RangeTerm l, r;
  if (!range_term(self, car(expr), context, false, &l, &large) ||
      !range_term(self, cdr(expr), context, false, &r, &large) || !large) {
    return nullptr;
  }
  // Both sides over digits that count from the same base.
  const long long base = std::min(l.low, r.low);
  lower_base(self, &l, l.low - base);
  lower_base(self, &r, r.low - base);
  DDMgr_ptr dd = self->dd;
  const int width = bits_to_hold(std::max(l.high, r.high) - base);
  widen(self, &l, width);
  widen(self, &r, width);
  if (kind == EQUAL || kind == NOTEQUAL) {
    Add same = hold_add(self, add_true(dd));
    for (int j = 0; j < width; ++j) {
      Add bit = hold_add(self, add_xnor(dd, l.bits[j].get(), r.bits[j].get()));
      same.reset(add_and(dd, same.get(), bit.get()));
    }
    return single(kind == EQUAL ? same.release() : add_not(dd, same.get()));
  }
  // a < b (or a <= b) from the lowest digit up: the highest digit where
  // they differ decides.
  const bool swap = kind == GT || kind == GE;
  const RangeTerm& a = swap ? r : l;
  const RangeTerm& b = swap ? l : r;
  Add less = hold_add(self, kind == LE || kind == GE ? add_true(dd) : add_false(dd));
  for (int j = 0; j < width; ++j) {
    Add na = hold_add(self, add_not(dd, a.bits[j].get()));
    Add below = hold_add(self, add_and(dd, na.get(), b.bits[j].get()));
    Add same = hold_add(self, add_xnor(dd, a.bits[j].get(), b.bits[j].get()));
    Add kept = hold_add(self, add_and(dd, same.get(), less.get()));
    less.reset(add_or(dd, below.get(), kept.get()));
  }
  return single(less.release());
}

// Leaf-wise operators over constants.
AddArray_ptr binary_node_op(BddEnc_ptr self, node_ptr expr, node_ptr context, DdLeafOp op) {
  Arr left = hold(self, eval(self, car(expr), context));
  Arr right = hold(self, eval(self, cdr(expr), context));
  set_the_node(self, expr);
  const int n = AddArray_get_size(left.get());
  const int m = AddArray_get_size(right.get());
  for (int i = 0; i < n; ++i) {
    add_handle l = AddArray_get_n(left.get(), i);
    add_handle r = AddArray_get_n(right.get(), m == n ? i : 0);
    add_handle fast = compare_with_constant(self, op, l, r);
    replace_n(self, left.get(), i, fast != nullptr ? fast : AddArray_integer_compare(self->dd, op, l, r));
  }
  return left.release();
}

AddArray_ptr unary_node_op(BddEnc_ptr self, node_ptr expr, node_ptr context, DdLeafOp op) {
  Arr arg = hold(self, eval(self, car(expr), context));
  set_the_node(self, expr);
  for (int i = 0; i < AddArray_get_size(arg.get()); ++i) {
    replace_n(self, arg.get(), i, add_monadic_apply(self->dd, op, AddArray_get_n(arg.get(), i)));
  }
  return arg.release();
}

typedef AddArray_ptr (*WordBinaryFn)(DDMgr_ptr dd, AddArray_ptr a, AddArray_ptr b);

AddArray_ptr binary_word_op(BddEnc_ptr self, node_ptr expr, node_ptr context, WordBinaryFn op) {
  Arr left = hold(self, eval(self, car(expr), context));
  Arr right = hold(self, eval(self, cdr(expr), context));
  set_the_node(self, expr);
  return op(self->dd, left.get(), right.get());
}

// Flattened and evaluated again without context.
AddArray_ptr eval_flattened(BddEnc_ptr self, node_ptr expr, node_ptr context, bool by_kind) {
  node_ptr flat = Compile_FlattenSexp(bdd_enc_symb_table(self), expr, context);
  return by_kind ? eval_recur(self, flat, Nil) : eval(self, flat, Nil);
}

// The CONS list of NUMBER low .. high; built from the top so that the
// loop ends even when high is the largest integer.
node_ptr expand_range(BddEnc_ptr self, int low, int high) {
  node_ptr list = Nil;
  for (long long i = high; i >= low; --i) {
    list = find(self, CONS, find(self, NUMBER, NODE_FROM_INT(static_cast<int>(i)), Nil), list);
  }
  return list;
}

AddArray_ptr eval_name(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  SymbTable_ptr st = bdd_enc_symb_table(self);
  const int kind = node_get_type(expr);
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, expr, context);
  if (kind == ARRAY && ResolveSymbol_is_undefined(rs)) return eval_flattened(self, expr, context, true);
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  if (kind == ATOM) {
    if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, bdd_enc_env(self));
    if (ResolveSymbol_is_constant(rs)) {
      commit_declaring_layer(self, name);
      if (SymbTable_is_symbol_parameter(st, name)) {
        node_ptr actual = SymbTable_get_flatten_actual_parameter(st, name);
        if (actual != Nil) return eval(self, actual, Nil);
      }
      add_handle leaf = BddEncCache_lookup_constant(self->cache, name);
      if (leaf != nullptr) return single(leaf);
    } else if (ResolveSymbol_is_parameter(rs)) {
      node_ptr actual = SymbTable_get_flatten_actual_parameter(st, name);
      if (actual != Nil) return eval(self, actual, Nil);
    }
  }
  AddArray_ptr result = BddEnc_get_symbol_add(self, name);
  if (result == nullptr) ErrorMgr_error_undefined(bdd_enc_errmgr(self), name);
  return result;
}

void range_check_leaf(node_ptr leaf, DDMgr_ptr dd) { Utils_range_check(DDMgr_get_environment(dd), leaf); }
void failure_check_leaf(node_ptr leaf, DDMgr_ptr dd) { Utils_failure_node_check(DDMgr_get_environment(dd), leaf); }

AddArray_ptr eval_assignment(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  SymbTable_ptr st = bdd_enc_symb_table(self);
  ErrorMgr_ptr errmgr = bdd_enc_errmgr(self);
  node_ptr lhs = car(expr);
  node_ptr name_expr = lhs;
  node_ptr assigned = lhs;
  if (node_get_type(lhs) == NEXT) {
    name_expr = car(lhs);
  } else if (node_get_type(lhs) == SMALLINIT) {
    name_expr = car(lhs);
    assigned = car(lhs);
  }
  node_ptr name = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, name_expr, context));
  if (!SymbTable_is_symbol_declared(st, name)) ErrorMgr_error_undefined(errmgr, name);
  if (!SymbTable_is_symbol_var(st, name)) ErrorMgr_error_redefining(errmgr, name);

  const bool verbose = verbose_gt(self, 4);
  Indent operands(self, verbose);
  if (verbose) {
    Logger_nlog(bdd_enc_logger(self), bdd_enc_printer(self), "evaluating operands of assignment of %N\n", name);
  }
  Arr left = hold(self, eval(self, assigned, context));
  Arr right = hold(self, eval(self, cdr(expr), context));

  SymbType_ptr type = SymbTable_get_var_type(st, name);
  if (SymbType_is_enum(type)) {
    Utils_set_data_for_range_check(bdd_enc_env(self), name, SymbType_get_enum_type_values(type));
    for (int i = 0; i < AddArray_get_size(right.get()); ++i) {
      add_walkleaves(self->dd, range_check_leaf, AddArray_get_n(right.get(), i));
    }
  } else if (!SymbType_is_boolean(type) && !SymbType_is_word(type)) {
    error_unreachable_code();
  }
  Indent construction(self, verbose);
  if (verbose) Logger_nlog(bdd_enc_logger(self), bdd_enc_printer(self), "construction of assignment of %N:\n", name);
  Add result = hold_add(self, add_true(self->dd));
  const int n = AddArray_get_size(left.get());
  const int m = AddArray_get_size(right.get());
  for (int i = n - 1; i >= 0; --i) {
    Add in = hold_add(self, AddArray_integer_compare(self->dd, node_setin, AddArray_get_n(left.get(), i),
                                                     AddArray_get_n(right.get(), m == n ? i : 0)));
    add_handle r = result.release();
    result.reset(add_and(self->dd, r, in.get()));
    add_free(self->dd, r);
  }
  if (verbose) {
    Logger_nlog(bdd_enc_logger(self), bdd_enc_printer(self), "size of assignment of %N = %d ADD nodes\n", name,
                add_size(self->dd, result.get()));
  }
  return single(result.release());
}

AddArray_ptr eval_recur(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  DDMgr_ptr dd = self->dd;
  ErrorMgr_ptr errmgr = bdd_enc_errmgr(self);
  if (expr == Nil) return single(add_true(dd));
  const int kind = node_get_type(expr);
  switch (kind) {
    case FALSE:
      return single(add_false(dd));
    case TRUE:
      return single(add_true(dd));
    case FAILURE:
    case NUMBER:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      return single(add_leaf(dd, NodeMgr_find_atom(bdd_enc_nodes(self), expr)));
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      return AddArray_from_word_number(dd, WORD_NUMBER(car(expr)));
    case CONTEXT:
      return eval(self, cdr(expr), car(expr));
    case CONS:
      if (cdr(expr) != Nil) return binary_add_op(self, expr, context, add_and, AND);
      return eval(self, car(expr), context);
    case ATOM:
    case DOT:
    case ARRAY:
      return eval_name(self, expr, context);
    case BIT: {
      node_ptr name =
          ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(bdd_enc_symb_table(self), expr, context));
      commit_declaring_layer(self, name);
      add_handle var = BddEncCache_lookup_boolean_var(self->cache, name);
      if (var == nullptr) ErrorMgr_error_undefined(errmgr, name);
      return single(var);
    }
    case NEXT: {
      add_handle var = BddEncCache_lookup_boolean_var(self->cache, expr);
      if (var != nullptr) return single(var);
      Arr arg = hold(self, eval(self, car(expr), context));
      set_the_node(self, expr);
      for (int i = 0; i < AddArray_get_size(arg.get()); ++i) {
        replace_n(self, arg.get(), i, BddEnc_state_var_to_next_state_var_add(self, AddArray_get_n(arg.get(), i)));
      }
      return arg.release();
    }
    case IMPLIES:
      return binary_add_op(self, expr, context, add_implies, kind);
    case IFF:
      return binary_add_op(self, expr, context, add_iff, kind);
    case OR:
      return binary_add_op(self, expr, context, add_or, kind);
    case XOR:
      return binary_add_op(self, expr, context, add_xor, kind);
    case XNOR:
      return binary_add_op(self, expr, context, add_xnor, kind);
    case AND:
      return binary_add_op(self, expr, context, add_and, kind);
    case NOT: {
      Arr arg = hold(self, eval(self, car(expr), context));
      set_the_node(self, expr);
      return AddArray_word_apply_unary(dd, arg.get(), add_not);
    }
    case CASE:
    case IFTHENELSE: {
      node_ptr pair = car(expr);
      Arr cond = hold(self, eval(self, car(pair), context));
      add_handle c = AddArray_get_n(cond.get(), 0);
      if (add_is_true(dd, c)) return eval(self, cdr(pair), context);
      if (add_is_false(dd, c)) return eval(self, cdr(expr), context);
      Arr then_value = hold(self, eval(self, cdr(pair), context));
      Arr else_value = hold(self, eval(self, cdr(expr), context));
      set_the_node(self, expr);
      return AddArray_word_ite(dd, cond.get(), then_value.get(), else_value.get());
    }
    case TWODOTS: {
      const int low = BddEnc_eval_num(self, car(expr), context);
      const int high = BddEnc_eval_num(self, cdr(expr), context);
      if (low > high) ErrorMgr_rpterr(errmgr, "empty range: %d..%d", low, high);
      return single(add_leaf(dd, expand_range(self, low, high)));
    }
    case EQDEF:
      return eval_assignment(self, expr, context);
    case EQUAL:
      if (is_word(self, car(expr), context)) return binary_word_op(self, expr, context, AddArray_word_equal);
      if (AddArray_ptr bits = range_comparison(self, expr, context)) return bits;
      return binary_node_op(self, expr, context, node_equal);
    case NOTEQUAL:
      if (is_word(self, car(expr), context)) return binary_word_op(self, expr, context, AddArray_word_not_equal);
      if (AddArray_ptr bits = range_comparison(self, expr, context)) return bits;
      return binary_node_op(self, expr, context, node_not_equal);
    case LT:
    case GT:
    case LE:
    case GE: {
      SymbType_ptr type = type_of(self, car(expr), context);
      static const WordBinaryFn kSigned[] = {AddArray_word_signed_less, AddArray_word_signed_greater,
                                             AddArray_word_signed_less_equal, AddArray_word_signed_greater_equal};
      static const WordBinaryFn kUnsigned[] = {AddArray_word_unsigned_less, AddArray_word_unsigned_greater,
                                               AddArray_word_unsigned_less_equal, AddArray_word_unsigned_greater_equal};
      static const DdLeafOp kLeaf[] = {node_lt, node_gt, node_le, node_ge};
      const int i = kind - LT;
      if (SymbType_is_signed_word(type)) return binary_word_op(self, expr, context, kSigned[i]);
      if (SymbType_is_unsigned_word(type)) return binary_word_op(self, expr, context, kUnsigned[i]);
      if (AddArray_ptr bits = range_comparison(self, expr, context)) return bits;
      return binary_node_op(self, expr, context, kLeaf[i]);
    }
    case PLUS:
      if (is_word(self, expr, context)) return binary_word_op(self, expr, context, AddArray_word_plus);
      return binary_node_op(self, expr, context, node_plus);
    case MINUS:
      if (is_word(self, expr, context)) return binary_word_op(self, expr, context, AddArray_word_minus);
      return binary_node_op(self, expr, context, node_minus);
    case TIMES:
      if (is_word(self, expr, context)) return binary_word_op(self, expr, context, AddArray_word_times);
      return binary_node_op(self, expr, context, node_times);
    case DIVIDE:
    case MOD: {
      SymbType_ptr type = type_of(self, expr, context);
      const bool divide = kind == DIVIDE;
      if (SymbType_is_signed_word(type)) {
        return binary_word_op(self, expr, context, divide ? AddArray_word_signed_divide : AddArray_word_signed_mod);
      }
      if (SymbType_is_unsigned_word(type)) {
        return binary_word_op(self, expr, context, divide ? AddArray_word_unsigned_divide : AddArray_word_unsigned_mod);
      }
      return binary_node_op(self, expr, context, divide ? node_divide : node_mod);
    }
    case UMINUS:
      if (is_word(self, expr, context)) {
        Arr arg = hold(self, eval(self, car(expr), context));
        set_the_node(self, expr);
        return AddArray_word_unary_minus(dd, arg.get());
      }
      return unary_node_op(self, expr, context, node_unary_minus);
    case UNION:
      return binary_node_op(self, expr, context, node_union);
    case SETIN:
      return binary_node_op(self, expr, context, node_setin);
    case COLON:
      return binary_node_op(self, expr, context, node_bit_range);
    case LSHIFT:
    case RSHIFT:
    case LROTATE:
    case RROTATE: {
      static const char* const kMessages[] = {
          "l-shift has always to be a word exp", "r-shift has always to be a word exp",
          "l-rotate has always to be a word exp", "r-rotate has always to be a word exp"};
      SymbType_ptr type = type_of(self, expr, context);
      if (!SymbType_is_word(type)) ErrorMgr_internal_error(errmgr, "%s", kMessages[kind - LSHIFT]);
      WordBinaryFn op = AddArray_word_left_shift;
      if (kind == RSHIFT) {
        op = SymbType_is_signed_word(type) ? AddArray_word_signed_right_shift : AddArray_word_unsigned_right_shift;
      } else if (kind == LROTATE) {
        op = AddArray_word_left_rotate;
      } else if (kind == RROTATE) {
        op = AddArray_word_right_rotate;
      }
      return binary_word_op(self, expr, context, op);
    }
    case BIT_SELECTION:
      if (!is_word(self, expr, context)) ErrorMgr_internal_error(errmgr, "bit selection has always to be a word exp");
      return binary_word_op(self, expr, context, AddArray_word_bit_selection);
    case CONCATENATION:
      if (!is_word(self, expr, context)) ErrorMgr_internal_error(errmgr, "concatenation has always to be a word exp");
      return binary_word_op(self, expr, context, AddArray_word_concatenation);
    case EXTEND:
    case WRESIZE: {
      const bool is_signed = SymbType_is_signed_word(type_of(self, car(expr), context));
      if (kind == EXTEND) {
        return binary_word_op(self, expr, context,
                              is_signed ? AddArray_word_signed_extend : AddArray_word_unsigned_extend);
      }
      return binary_word_op(self, expr, context,
                            is_signed ? AddArray_word_signed_resize : AddArray_word_unsigned_resize);
    }
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
      return eval(self, car(expr), context);
    case CAST_BOOL:
    case WAREAD:
      return eval_flattened(self, expr, context, false);
    case UWCONST:
    case SWCONST:
    case WSIZEOF:
    case COUNT:
      return eval_flattened(self, expr, context, true);
    case CAST_TOINT: {
      SymbTable_ptr st = bdd_enc_symb_table(self);
      node_ptr operand = Compile_FlattenSexp(st, car(expr), context);
      SymbType_ptr type = TypeChecker_get_expression_type(self->type_checker, operand, Nil);
      node_ptr rewritten = type != nullptr && SymbType_is_word(type)
                               ? compile_flatten_rewrite_word_toint_cast(bdd_enc_env(self), operand, type)
                               : Compile_FlattenSexp(st, expr, context);
      return eval(self, rewritten, Nil);
    }
    case UNSIGNED_WORD: {
      // Bits come most significant first; the array holds the least
      // significant at 0.
      const int width = node_get_int(cdr(expr));
      std::vector<Add> bits;
      for (node_ptr l = car(expr); l != Nil && static_cast<int>(bits.size()) < width; l = cdr(l)) {
        Arr bit = hold(self, eval(self, car(l), Nil));
        bits.push_back(hold_add(self, add_dup(AddArray_get_n(bit.get(), 0))));
      }
      AddArray_ptr word = AddArray_create(width);
      for (int i = 0; i < static_cast<int>(bits.size()); ++i) {
        AddArray_set_n(word, i, bits[bits.size() - 1 - static_cast<std::size_t>(i)].release());
      }
      return word;
    }
    case SIGNED_WORD:
      error_unreachable_code();
    case ATTIME:
      ErrorMgr_internal_error(errmgr, "unexpected attime node");
    default:
      ErrorMgr_internal_error(errmgr, "bdd_enc_eval_recur: type = %d\n", kind);
  }
}

// Evaluation through the cache, under CONTEXT(context, expr).
AddArray_ptr eval(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  if (expr == Nil) return single(add_true(self->dd));
  node_ptr key = find(self, CONTEXT, context, expr);
  AddArray_ptr cached = BddEncCache_get_evaluation(self->cache, key);
  if (cached == BDD_ENC_CACHE_EVALUATING) {
    ErrorMgr_rpterr(bdd_enc_errmgr(self), "WARNING : THE SAME EXPR IS EVALUATED TWICE!\n");
  }
  if (cached != nullptr) return cached;
  // Expressions over wide ranges take minutes to encode: an interrupt is
  // taken between two subexpressions, what is held released on the way.
  ErrorMgr_poll_interrupt();
  Arr result = hold(self, nullptr);
  {
    LineGuard line(node_get_lineno(expr));
    result.reset(eval_recur(self, expr, context));
  }
  BddEncCache_set_evaluation(self->cache, key, AddArray_duplicate(result.get()));
  return result.release();
}

// An expression is often one long chain (a circuit's gates, each a DEFINE
// over the one before), which eval would go down a call per link. This
// walk goes down the boolean connectives, assignments, contexts and
// DEFINEs on a stack of its own, and asks eval for each node after its
// operands, in the order and with the short cuts of the node's rule, so
// that each of those evaluations finds its operands in the cache and goes
// one step deep. What it does not follow it evaluates where the rule would;
// a DEFINE whose body it walks stands marked as eval marks it meanwhile.
class ChainWarmer {
 public:
  explicit ChainWarmer(BddEnc_ptr self) : self_(self), em_(MarvoEnv_get_expr_mgr(bdd_enc_env(self))) {}
  ChainWarmer(const ChainWarmer&) = delete;
  ChainWarmer& operator=(const ChainWarmer&) = delete;
  // A report unwinding through the walk: the marks of the DEFINEs under
  // way go, as the recursion's markers would take them.
  ~ChainWarmer() {
    for (const Step& step : stack_) {
      if (step.define != Nil && BddEncCache_is_evaluation_marked(self_->cache, step.define)) {
        BddEncCache_remove_evaluation(self_->cache, step.define);
      }
    }
  }

  void warm(node_ptr expr, node_ptr context) {
    enter(expr, context);
    while (!stack_.empty()) {
      Step& step = stack_.back();
      const Operand next = next_operand(step);
      if (next.expr != Nil) {
        enter(next.expr, next.context);
        continue;
      }
      const Step done = step;
      stack_.pop_back();
      if (done.define != Nil) {
        // eval marks the DEFINE again as it evaluates it.
        ErrorMgr_io_atom_pop(bdd_enc_errmgr(self_));
        BddEncCache_remove_evaluation(self_->cache, done.define);
      }
      hold(self_, eval(self_, done.expr, done.context));
    }
  }

 private:
  struct Operand {
    node_ptr expr;
    node_ptr context;
  };
  struct Step {
    node_ptr expr;
    node_ptr context;
    node_ptr define;  // the DEFINE expr names (its body the one operand), or Nil
    int done;         // the operands entered so far
  };

  // Whether the evaluation under key is cached (a symbol in evaluation
  // counts as cached: eval reports it as it meets it).
  bool cached(node_ptr key) {
    AddArray_ptr value = BddEncCache_get_evaluation(self_->cache, key);
    if (value == nullptr) return false;
    if (value != BDD_ENC_CACHE_EVALUATING) AddArray_destroy(self_->dd, value);
    return true;
  }
  // Whether the value of the one ADD of an evaluation cached under key is
  // the constant truth (want true) or falsity.
  bool cached_constant(node_ptr key, bool want) {
    Arr value = hold(self_, BddEncCache_get_evaluation(self_->cache, key));
    if (value == nullptr || value.get() == BDD_ENC_CACHE_EVALUATING) {
      value.release();
      return false;
    }
    if (AddArray_get_size(value.get()) != 1) return false;
    add_handle a = AddArray_get_n(value.get(), 0);
    return want ? add_is_true(self_->dd, a) : add_is_false(self_->dd, a);
  }

  // The next operand of the step's rule, Nil when the rule needs no more:
  // the second operand of AND and OR only when the first does not decide.
  Operand next_operand(Step& step) {
    node_ptr e = step.expr;
    node_ptr ctx = step.context;
    const int n = step.done++;
    if (step.define != Nil) {
      if (n > 0) return {Nil, Nil};
      SymbTable_ptr st = bdd_enc_symb_table(self_);
      return {SymbTable_get_define_body(st, step.define), SymbTable_get_define_context(st, step.define)};
    }
    int kind = node_get_type(e);
    switch (kind) {
      case CONTEXT:
        return n == 0 ? Operand{cdr(e), car(e)} : Operand{Nil, Nil};
      case NOT:
        return n == 0 ? Operand{car(e), ctx} : Operand{Nil, Nil};
      case EQDEF: {
        node_ptr lhs = car(e);
        node_ptr assigned = node_get_type(lhs) == SMALLINIT ? car(lhs) : lhs;
        if (n == 0) return {assigned, ctx};
        return n == 1 ? Operand{cdr(e), ctx} : Operand{Nil, Nil};
      }
      case CONS:
        if (cdr(e) == Nil) return n == 0 ? Operand{car(e), ctx} : Operand{Nil, Nil};
        kind = AND;
        break;
      default:
        break;
    }
    // The binary connectives.
    if ((kind == AND && cdr(e) == ExprMgr_false(em_)) || (kind == OR && cdr(e) == ExprMgr_true(em_))) {
      return n == 0 ? Operand{cdr(e), ctx} : Operand{Nil, Nil};
    }
    if (n == 0) return {car(e), ctx};
    if (n > 1) return {Nil, Nil};
    if ((kind == AND || kind == OR) &&
        cached_constant(NodeMgr_find_node(bdd_enc_nodes(self_), CONTEXT, ctx, car(e)), kind == OR)) {
      return {Nil, Nil};
    }
    return {cdr(e), ctx};
  }

  // Pushes the step of an operand the walk follows; evaluates any other
  // at once, where its parent's rule would.
  void enter(node_ptr expr, node_ptr context) {
    if (expr == Nil || cached(NodeMgr_find_node(bdd_enc_nodes(self_), CONTEXT, context, expr))) return;
    if (!follow(expr, context)) hold(self_, eval(self_, expr, context));
  }

  bool follow(node_ptr expr, node_ptr context) {
    SymbTable_ptr st = bdd_enc_symb_table(self_);
    Step step{expr, context, Nil, 0};
    switch (node_get_type(expr)) {
      case CONTEXT:
      case CONS:
      case NOT:
      case IMPLIES:
      case IFF:
      case OR:
      case XOR:
      case XNOR:
      case AND:
        break;
      case EQDEF: {
        // The assignment's own checks come before its operands.
        node_ptr lhs = car(expr);
        node_ptr name_expr = node_get_type(lhs) == NEXT || node_get_type(lhs) == SMALLINIT ? car(lhs) : lhs;
        node_ptr name = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, name_expr, context));
        if (!SymbTable_is_symbol_declared(st, name) || !SymbTable_is_symbol_var(st, name)) return false;
        break;
      }
      case ATOM:
      case DOT: {
        if (self_->enforce_constant) return false;
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, expr, context);
        if (ResolveSymbol_is_error(rs) || !ResolveSymbol_is_define(rs)) return false;
        node_ptr name = ResolveSymbol_get_resolved_name(rs);
        // A DEFINE met again inside its own evaluation is left to eval,
        // which reports the circularity.
        if (cached(name)) return false;
        // Marked as eval marks a DEFINE while it evaluates the body, so
        // that what is evaluated meanwhile meets it as it would there.
        step.define = name;
        BddEncCache_set_evaluation(self_->cache, name, BDD_ENC_CACHE_EVALUATING);
        ErrorMgr_io_atom_push(bdd_enc_errmgr(self_), name);
        break;
      }
      default:
        return false;
    }
    stack_.push_back(step);
    return true;
  }

  BddEnc_ptr self_;
  ExprMgr_ptr em_;
  std::vector<Step> stack_;
};

// The evaluation of a whole expression: eval, after the walk above.
AddArray_ptr eval_whole(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  ChainWarmer(self).warm(expr, context);
  return eval(self, expr, context);
}

}  // namespace

AddArray_ptr BddEnc_expr_to_addarray(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  return eval_whole(self, expr, context);
}

add_handle BddEnc_expr_to_add(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  const bool verbose = verbose_gt(self, 4);
  Indent indent(self, verbose);
  if (verbose) Logger_nlog(bdd_enc_logger(self), bdd_enc_printer(self), "BddEnc: evaluating expression %N\n", expr);
  Add result = hold_add(self, nullptr);
  {
    Arr array = hold(self, eval_whole(self, expr, context));
    result.reset(add_dup(AddArray_get_n(array.get(), 0)));
  }
  if (self->failure_checked.count(result.get()) == 0) {
    add_walkleaves(self->dd, failure_check_leaf, result.get());
    self->failure_checked.insert(add_dup(result.get()));
  }
  if (verbose) {
    Logger_nlog(bdd_enc_logger(self), bdd_enc_printer(self), "size of %N = %d ADD nodes\n", expr,
                add_size(self->dd, result.get()));
  }
  return result.release();
}

bdd_handle BddEnc_expr_to_bdd(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  Add add = hold_add(self, BddEnc_expr_to_add(self, expr, context));
  bdd_handle result = nullptr;
  ErrorMgr_ptr errmgr = bdd_enc_errmgr(self);
  if (!ErrorMgr_protect(errmgr, [&] { result = add_to_bdd(self->dd, add.get()); })) {
    ErrorMgr_internal_error(errmgr, "BddEnc_expr_to_bdd: cannot convert non-propositional expression\n");
  }
  return result;
}

int BddEnc_eval_num(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  ErrorMgr_ptr errmgr = bdd_enc_errmgr(self);
  Arr array = hold(self, nullptr);
  {
    ConstantFlag flag(self);
    if (!ErrorMgr_protect(errmgr, [&] { array.reset(eval(self, expr, context)); })) {
      flag.restore();
      ErrorMgr_rpterr(errmgr, "BddEnc_eval_num: an error occurred during evaluation.\n");
    }
  }
  add_handle a = AddArray_get_n(array.get(), 0);
  node_ptr leaf = add_isleaf(a) ? add_get_leaf(self->dd, a) : Nil;
  if (leaf == Nil || node_get_type(leaf) != NUMBER) {
    ErrorMgr_rpterr(errmgr, "BddEnc_eval_num: numeric constant required");
  }
  return node_get_int(leaf);
}

add_handle BddEnc_eval_constant(BddEnc_ptr self, node_ptr expr, node_ptr context) {
  Arr array = hold(self, nullptr);
  {
    ConstantFlag flag(self);
    array.reset(eval(self, expr, context));
  }
  if (AddArray_get_size(array.get()) != 1 || !add_isleaf(AddArray_get_n(array.get(), 0))) {
    ErrorMgr_internal_error(bdd_enc_errmgr(self), "BddEnc_eval_constant: Evaluating a non constant expression");
  }
  return add_dup(AddArray_get_n(array.get(), 0));
}

AddArray_ptr BddEnc_get_symbol_add(BddEnc_ptr self, node_ptr name) {
  SymbTable_ptr st = bdd_enc_symb_table(self);
  ErrorMgr_ptr errmgr = bdd_enc_errmgr(self);
  AddArray_ptr cached = BddEncCache_get_evaluation(self->cache, name);
  if (cached == BDD_ENC_CACHE_EVALUATING) ErrorMgr_error_circular(errmgr, name);
  if (cached != nullptr) return cached;
  if (!SymbTable_is_symbol_declared(st, name)) ErrorMgr_error_undefined(errmgr, name);

  const bool verbose = verbose_gt(self, 4);
  Indent indent(self, verbose);
  if (verbose) Logger_nlog(bdd_enc_logger(self), bdd_enc_printer(self), "BddEnc: evaluating %N\n", name);
  if (self->enforce_constant && !SymbTable_is_symbol_constant(st, name)) {
    self->enforce_constant = false;
    indent.undo();
    ErrorMgr_rpterr(errmgr, "constant required");
  }

  Arr result = hold(self, nullptr);
  // Every symbol whose value is computed from other symbols is marked
  // while it is: one that reaches itself is a circular definition, not an
  // endless recursion.
  auto evaluate_marked = [&](node_ptr body, node_ptr context) {
    Marker marker(self, name);
    ErrorMgr_io_atom_push(errmgr, name);
    result.reset(eval(self, body, context));
    ErrorMgr_io_atom_pop(errmgr);
    marker.done();
  };
  if (SymbTable_is_symbol_constant(st, name)) {
    add_handle leaf = BddEnc_constant_to_add(self, name);
    if (leaf != nullptr) result.reset(single(leaf));
  } else if (SymbTable_is_symbol_define(st, name)) {
    evaluate_marked(SymbTable_get_define_body(st, name), SymbTable_get_define_context(st, name));
  } else if (SymbTable_is_symbol_var(st, name)) {
    SymbType_ptr type = SymbTable_get_var_type(st, name);
    if (SymbType_is_wordarray(type) || SymbType_is_array(type) || SymbType_is_intarray(type)) {
      // An array variable has no value of its own.
    } else if (SymbTable_is_symbol_bool_var(st, name)) {
      commit_declaring_layer(self, name);
      add_handle var = BddEncCache_lookup_boolean_var(self->cache, name);
      if (var != nullptr) result.reset(single(var));
    } else {
      node_ptr encoding = BoolEnc_get_var_encoding(bdd_enc_bool_enc(self), name);
      // Without a boolean encoding the variable has no value here (an
      // empty encoding would read as TRUE).
      if (encoding != Nil) evaluate_marked(encoding, Nil);
    }
  } else if (SymbTable_is_symbol_parameter(st, name)) {
    evaluate_marked(SymbTable_get_flatten_actual_parameter(st, name), Nil);
  }

  if (result != nullptr) {
    BddEncCache_set_evaluation(self->cache, name, AddArray_duplicate(result.get()));
    if (verbose) {
      Logger_nlog(bdd_enc_logger(self), bdd_enc_printer(self), "size of %N = %lu ADD nodes\n", name,
                  static_cast<unsigned long>(AddArray_get_add_size(result.get(), self->dd)));
    }
  }
  return result.release();
}

add_handle BddEnc_constant_to_add(BddEnc_ptr self, node_ptr constant) {
  commit_declaring_layer(self, constant);
  return BddEncCache_lookup_constant(self->cache, constant);
}

add_handle BddEnc_eval_sign_add(BddEnc_ptr self, add_handle a, int sign) {
  return sign == -1 ? add_not(self->dd, a) : add_dup(a);
}

bdd_handle BddEnc_eval_sign_bdd(BddEnc_ptr self, bdd_handle b, int sign) {
  return sign == -1 ? bdd_not(self->dd, b) : bdd_dup(b);
}

void BddEnc_clean_evaluation_cache(BddEnc_ptr self) { BddEncCache_clean_evaluation(self->cache); }
