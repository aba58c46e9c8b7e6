// Prime implicants, implicant sets and minimal cut sets over decision
// diagrams.
#include "safety/core/sa/utils/saPrimes.h"

#include <unordered_map>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/sa/utils/saExprUtils.h"

namespace {

// Turns decision diagrams into sets of implicants and minimal cut sets. compute_primes yields
// cubes as ADDs; build_primes_set expands those that meet a mask with generate_tree, which splits
// on variable values, and insert_tree_set collects the resulting conjunctions. The two simplify
// functions thin such a set, one by comparing literals, the other by also splitting on variables
// an implicant leaves open. The cut-set functions work on whole diagrams instead, with next-state
// variables serving as a second copy of the set. Handles are reference counted: BddHeld releases
// what it wraps, while raw ADD handles are freed by hand.
MarvoEnv_ptr enc_env(BddEnc_ptr enc) { return ENV_OBJ_GET_ENV(enc); }
SymbTable_ptr enc_table(BddEnc_ptr enc) { return BaseEnc_get_symb_table(BASE_ENC(enc)); }
node_ptr find(BddEnc_ptr enc, int kind, node_ptr l, node_ptr r) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(enc_env(enc)), kind, l, r);
}

// The variable a name stands for: the current-state one for next(v).
node_ptr current_var(node_ptr var) { return node_get_type(var) == NEXT ? car(var) : var; }

// The values of the variable's type, in the order of its value list.
std::vector<node_ptr> type_values(BddEnc_ptr enc, node_ptr var) {
  MarvoEnv_ptr env = enc_env(enc);
  SymbType_ptr type = SymbTable_get_var_type(enc_table(enc), current_var(var));
  std::vector<node_ptr> values;
  auto refuse = [&] {
    ErrorMgr_rpterr_node(
        MarvoEnv_get_error_mgr(env), current_var(var),
        "The values of a variable are enumerated only for types of at most %d values: ", SA_TYPE_VALUES_MAX);
  };
  if (type == nullptr) refuse();
  if (SymbType_is_boolean(type)) {
    for (node_ptr l = ExprMgr_boolean_range(MarvoEnv_get_expr_mgr(env)); l != Nil; l = cdr(l)) values.push_back(car(l));
  } else if (SymbType_is_enum(type)) {
    for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil; l = cdr(l)) {
      // The test runs before the push, so an enum with exactly SA_TYPE_VALUES_MAX values is
      // accepted and one more is refused.
      if (values.size() == SA_TYPE_VALUES_MAX) refuse();
      values.push_back(car(l));
    }
  } else if (SymbType_is_word(type)) {
    const int width = SymbType_get_word_width(type);
    if (width < 1 || (1L << width) > SA_TYPE_VALUES_MAX) refuse();
    const bool is_signed = SymbType_get_tag(type) == TAG_SIGNED_WORD;
    WordNumberMgr_ptr words = MarvoEnv_get_word_number_mgr(env);
    for (long v = 0; v < (1L << width); ++v) {
      // Signed words start at the most negative value: with width 3, v runs from 0 to 7 and the
      // values from -4 to 3. Unsigned words of that width give 0 to 7.
      WordNumber_ptr w = is_signed ? WordNumberMgr_signed_integer_to_word_number(words, v - (1L << (width - 1)), width)
                                   : WordNumberMgr_integer_to_word_number(words, static_cast<uint64_t>(v), width);
      values.push_back(
          find(enc, is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD, reinterpret_cast<node_ptr>(w), Nil));
    }
  } else {
    refuse();
  }
  return values;
}

// Two literals with one variable and one value. Values compare by kind:
// the boolean constants, atoms by text, numbers by value; hash-consed
// values that are one node are one value whatever their kind.
bool literals_equal(node_ptr a, node_ptr b) {
  // Variables are compared as nodes, so next(x) = 1 and x = 1 are different literals.
  if (car(a) != car(b)) return false;
  node_ptr x = cdr(a);
  node_ptr y = cdr(b);
  if (x == y) return true;
  if (x == Nil || y == Nil || node_get_type(x) != node_get_type(y)) return false;
  switch (node_get_type(x)) {
    case ATOM:
      return car(x) == car(y);
    case NUMBER:
      return NODE_TO_INT(car(x)) == NODE_TO_INT(car(y));
    default:
      return false;
  }
}

// Whether the literal occurs in the implicant a.
bool holds_literal(node_ptr a, node_ptr literal) {
  switch (node_get_type(a)) {
    case AND:
      return holds_literal(car(a), literal) || holds_literal(cdr(a), literal);
    case EQUAL:
      return literals_equal(a, literal);
    case TRUE:
      return false;
    default:
      error_unreachable_code();
  }
}

}  // namespace

Set_t compute_primes(BddEnc_ptr enc, add_handle f) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHeld b(dd, add_to_bdd(dd, f));
  // The array and its cubes belong to this function. A cube is released once its ADD exists, and
  // the set holds that ADD's reference, so whoever takes the set must release the members, as
  // build_primes_set does.
  array_t* primes = bdd_compute_primes(dd, b.get());
  Set_t set = Set_MakeEmpty();
  for (int i = 0; i < array_n(primes); ++i) {
    bdd_handle cube = array_fetch(bdd_handle, primes, i);
    set = Set_AddMember(set, bdd_to_add(dd, cube));
    bdd_free(dd, cube);
  }
  array_free(primes);
  return set;
}

Set_t build_primes_set(BddEnc_ptr enc, Set_t primes, node_ptr vars, add_handle add_mask, bdd_handle bdd_mask) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  Set_t result = Set_MakeEmpty();
  Set_Iterator_t it;
  SET_FOREACH(primes, it) {
    add_handle prime = static_cast<add_handle>(Set_GetMember(primes, it));
    // A prime that misses the mask yields no expression, yet its reference is still dropped below.
    // The members of primes must not be used after this loop.
    if (is_consistent_add(enc, prime, add_mask)) {
      BddHeld cube(dd, add_to_bdd(dd, prime));
      // Starting with no assignments makes a prime that depends on none of vars come out as TRUE,
      // which reduces the whole result to {TRUE}.
      insert_tree_set(ENV_OBJECT(enc), generate_tree(enc, cube.get(), Nil, vars, bdd_mask), &result);
    }
    add_free(dd, prime);
  }
  return result;
}

// Works by case splitting: it finds the next variable in q's support, restricts q to one value at
// a time and recurses with that pair in front of assignments. Each call goes on with the variables
// after the chosen one, so the depth is bounded by the length of vars.
node_ptr generate_tree(BddEnc_ptr enc, bdd_handle q, node_ptr assignments, node_ptr vars, bdd_handle mask) {
  MarvoEnv_ptr env = enc_env(enc);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = enc_table(enc);
  BddHeld q_support(dd, bdd_support(dd, q));
  // The first variable q depends on; the ones before it are dropped.
  node_ptr var = Nil;
  for (; vars != Nil; vars = cdr(vars)) {
    node_ptr v = car(vars);
    if (!SymbTable_is_symbol_var(st, current_var(v))) continue;
    add_handle v_add = BddEnc_expr_to_add(enc, v, Nil);
    add_handle v_support = add_support(dd, v_add);
    BddHeld v_cube(dd, add_to_bdd(dd, v_support));
    add_free(dd, v_support);
    add_free(dd, v_add);
    // Both operands are cubes, so the intersection is the true cube exactly when they share no
    // variable. A variable encoded over several diagram variables is chosen as soon as q depends
    // on one of them.
    BddHeld common(dd, bdd_cube_intersection(dd, q_support.get(), v_cube.get()));
    if (!bdd_is_true(dd, common.get())) {
      var = v;
      break;
    }
  }
  if (var == Nil) {
    if (assignments == Nil) return ExprMgr_true(exprs);
    // Without a symbol table the equalities are kept as literals: x = TRUE
    // is not made x.
    node_ptr conjunction = ExprMgr_true(exprs);
    for (node_ptr a = assignments; a != Nil; a = cdr(a)) {
      conjunction = ExprMgr_and(exprs, conjunction, ExprMgr_equal(exprs, car(car(a)), cdr(car(a)), nullptr));
    }
    // The node is built directly so that AND is at the root even for a single assignment.
    // insert_tree_set has no case for a bare EQUAL and would end in its unreachable branch.
    return find(enc, AND, conjunction, ExprMgr_true(exprs));
  }
  node_ptr result = ExprMgr_false(exprs);
  for (node_ptr value : type_values(enc, var)) {
    BddHeld literal(dd, BddEnc_expr_to_bdd(enc, find(enc, EQUAL, var, value), Nil));
    BddHeld g(dd, bdd_and(dd, q, literal.get()));
    // Checking the mask at each split cuts off a whole subtree as soon as the partial assignment
    // contradicts it.
    if (!is_consistent_bdd(enc, g.get(), mask)) continue;
    node_ptr pairs = find(enc, CONS, find(enc, COLON, var, value), assignments);
    result = ExprMgr_or(exprs, generate_tree(enc, g.get(), pairs, cdr(vars), mask), result);
  }
  return result;
}

void insert_tree_set(EnvObject_ptr owner, node_ptr implicants, Set_t* set) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(EnvObject_get_environment(owner));
  for (node_ptr n = implicants; n != Nil;) {
    node_ptr member = n;
    n = Nil;
    if (node_get_type(member) == OR) {
      n = cdr(member);
      member = car(member);
    }
    switch (node_get_type(member)) {
      case AND:
        // The empty implicant covers everything: nothing joins it.
        if (!Set_IsMember(*set, ExprMgr_true(exprs)) || Set_GiveCardinality(*set) != 1) {
          *set = Set_AddMember(*set, member);
        }
        break;
      // FALSE stands for no implicant; generate_tree returns it when no value it tried was
      // consistent with the mask.
      case FALSE:
        break;
      case TRUE:
        // The members gathered so far are redundant beside the empty implicant, and the test in
        // the AND case keeps later ones out.
        Set_ReleaseSet(*set);
        *set = Set_MakeSingleton(member);
        break;
      default:
        error_unreachable_code();
    }
  }
}

// Conjoins the diagrams of the leaves bottom up. The operands are released once add_and has
// produced its own result, so the caller has one reference to free, for TRUE as well.
add_handle ImplicantTree2Add(BddEnc_ptr enc, node_ptr implicant) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  switch (node_get_type(implicant)) {
    case TRUE:
      return add_true(dd);
    case AND: {
      add_handle l = ImplicantTree2Add(enc, car(implicant));
      add_handle r = ImplicantTree2Add(enc, cdr(implicant));
      add_handle both = add_and(dd, l, r);
      add_free(dd, l);
      add_free(dd, r);
      return both;
    }
    case EQUAL:
      return BddEnc_expr_to_add(enc, implicant, Nil);
    default:
      error_unreachable_code();
  }
}

// Recurses over b and looks up each of its literals in a. With a = (x = 1 & y = 2) and b = (x = 1)
// the answer is true; swapped, it is false because y = 2 has no match. TRUE as b has no literals
// to miss.
bool subsumed_elem(node_ptr a, node_ptr b) {
  switch (node_get_type(b)) {
    case AND:
      return subsumed_elem(a, car(b)) && subsumed_elem(a, cdr(b));
    case EQUAL:
      switch (node_get_type(a)) {
        case AND:
        case EQUAL:
          return holds_literal(a, b);
        case TRUE:
          return false;
        default:
          error_unreachable_code();
      }
    case TRUE:
      return true;
    default:
      error_unreachable_code();
  }
}

// Tries plain containment first, then splits e on its first open variable. With the set {x = 1 & y
// = 0, x = 1 & y = 1}, e = (x = 1) holds neither member, but if y has just the values 0 and 1 both
// extensions do, so e is covered. The number of cases can grow with the product of the type sizes.
bool is_subsumed_order(BddEnc_ptr enc, node_ptr e, Set_t set, node_ptr vars, add_handle mask) {
  Set_Iterator_t it;
  SET_FOREACH(set, it) {
    if (subsumed_elem(e, static_cast<node_ptr>(Set_GetMember(set, it)))) return true;
  }
  // The first variable e says nothing about.
  node_ptr var = Nil;
  for (; vars != Nil; vars = cdr(vars)) {
    node_ptr value = Nil;
    if (retrieve_var_value(car(vars), e, &value) == 0) {
      var = car(vars);
      break;
    }
  }
  // Nothing is left to split on and no member is contained in e, so e is not covered.
  if (var == Nil) return false;
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  for (node_ptr value : type_values(enc, var)) {
    node_ptr extended = find(enc, AND, find(enc, EQUAL, var, value), e);
    add_handle a = ImplicantTree2Add(enc, extended);
    const bool consistent = is_consistent_add(enc, a, mask);
    add_free(dd, a);
    // An extension the mask excludes needs no cover.
    if (consistent && !is_subsumed_order(enc, extended, set, cdr(vars), mask)) return false;
  }
  // Also reached when the mask excludes all extensions; e then counts as covered without a
  // matching member.
  return true;
}

Set_t simplify_implicant_set(Set_t set, void*, void*) {
  std::vector<node_ptr> members;
  Set_Iterator_t it;
  SET_FOREACH(set, it) members.push_back(static_cast<node_ptr>(Set_GetMember(set, it)));
  Set_t result = Set_MakeEmpty();
  std::vector<node_ptr> kept;
  // A member is compared with later ones and with those kept, not with those dropped. Of two
  // members with the same literals the earlier gives way to the later, so they cannot eliminate
  // each other. Leaving out dropped members loses nothing, since containment is transitive.
  for (std::size_t i = 0; i < members.size(); ++i) {
    bool redundant = false;
    for (std::size_t j = i + 1; j < members.size() && !redundant; ++j)
      redundant = subsumed_elem(members[i], members[j]);
    for (std::size_t k = 0; k < kept.size() && !redundant; ++k) redundant = subsumed_elem(members[i], kept[k]);
    if (redundant) continue;
    kept.push_back(members[i]);
    result = Set_AddMember(result, members[i]);
  }
  return result;
}

// Decides the members one after another, and a dropped member no longer counts as cover for the
// next. Judging them all against the full set could drop two members that are each covered only
// with the other's help. Which members survive can therefore depend on the set's order.
Set_t simplify_implicant_set_order(BddEnc_ptr enc, Set_t set, node_ptr vars, add_handle mask) {
  std::vector<node_ptr> members;
  Set_Iterator_t it;
  SET_FOREACH(set, it) members.push_back(static_cast<node_ptr>(Set_GetMember(set, it)));
  Set_t result = Set_MakeEmpty();
  for (std::size_t i = 0; i < members.size(); ++i) {
    // The others: the members after this one and those kept so far.
    Set_t others = Set_Copy(result);
    for (std::size_t j = i + 1; j < members.size(); ++j) others = Set_AddMember(others, members[j]);
    const bool covered = is_subsumed_order(enc, members[i], others, vars, mask);
    Set_ReleaseSet(others);
    if (!covered) result = Set_AddMember(result, members[i]);
  }
  return result;
}

// Reads an assignment to vars as the set of variables that are true and compares it with a second
// set held in the next-state copies. For F = a | b, {a, b} is dropped because {a} is a smaller cut
// set, while {a} stays because the empty set does not satisfy F. The result is {a} and {b}.
void ComputeMinimalCutSets(BddEnc_ptr enc, bdd_handle F, node_ptr vars, bdd_handle cube, bdd_handle* out) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  // E: the next-state set equals the current one; S: it is contained in it.
  BddHeld equal(dd, bdd_true(dd));
  BddHeld contained(dd, bdd_true(dd));
  for (node_ptr l = vars; l != Nil; l = cdr(l)) {
    BddHeld v(dd, BddEnc_expr_to_bdd(enc, car(l), Nil));
    BddHeld next_v(dd, BddEnc_state_var_to_next_state_var(enc, v.get()));
    BddHeld iff(dd, bdd_iff(dd, v.get(), next_v.get()));
    BddHeld imply(dd, bdd_imply(dd, next_v.get(), v.get()));
    bdd_and_accumulate(dd, equal.ptr(), iff.get());
    bdd_and_accumulate(dd, contained.ptr(), imply.get());
  }
  // A set is minimal when it is a cut set and no strictly smaller set is.
  BddHeld next_f(dd, BddEnc_state_var_to_next_state_var(enc, F));
  BddHeld next_cube(dd, BddEnc_state_var_to_next_state_var(enc, cube));
  BddHeld smaller(dd, bdd_and(dd, next_f.get(), F));
  bdd_and_accumulate(dd, smaller.ptr(), contained.get());
  // Without this step a cut set would count as smaller than itself, and the result would be empty.
  BddHeld not_equal(dd, bdd_not(dd, equal.get()));
  bdd_and_accumulate(dd, smaller.ptr(), not_equal.get());
  // Quantifying out the next-state copies leaves a condition on the current set alone. cube has to
  // cover the variables of vars, or next-state variables could remain in *out.
  BddHeld some_smaller(dd, bdd_forsome(dd, smaller.get(), next_cube.get()));
  BddHeld none_smaller(dd, bdd_not(dd, some_smaller.get()));
  *out = bdd_and(dd, F, none_smaller.get());
}

bdd_handle WidenedCutSets(BddEnc_ptr enc, node_ptr vars, bdd_handle P) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  // Takes its own reference, because widened is replaced in the loop while P stays the caller's.
  BddHeld widened(dd, bdd_dup(P));
  for (node_ptr l = vars; l != Nil; l = cdr(l)) {
    BddHeld r(dd, BddEnc_expr_to_bdd(enc, car(l), Nil));
    BddHeld r_cube(dd, bdd_support(dd, r.get()));
    BddHeld not_r(dd, bdd_not(dd, r.get()));
    BddHeld with_r(dd, bdd_and(dd, widened.get(), r.get()));
    BddHeld without_r(dd, bdd_and(dd, widened.get(), not_r.get()));
    // Removing r from the sets without it yields those sets both with and without r. Over a and b
    // with P = a & !b, the step for b turns {a} into {a} and {a, b}.
    BddHeld either(dd, bdd_forsome(dd, without_r.get(), r_cube.get()));
    widened.reset(bdd_or(dd, with_r.get(), either.get()));
  }
  return widened.release();
}

bdd_handle WidenedCutSetsNM(BddEnc_ptr enc, node_ptr vars, bdd_handle P) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  add_handle a = bdd_to_add(dd, P);
  add_handle primes = compute_add_positive_primes(enc, vars, a);
  bdd_handle result = add_to_bdd(dd, primes);
  add_free(dd, primes);
  add_free(dd, a);
  return result;
}

namespace {

// compute_add_positive_primes with a memo of the results by diagram; the
// memo holds a reference to each key and result.
struct PositivePrimes {
  BddEnc_ptr enc;
  DDMgr_ptr dd;
  node_ptr vars;
  // Results depend on vars through literal_of, so a memo is valid for one list only.
  std::unordered_map<add_handle, add_handle> memo;

  ~PositivePrimes() {
    for (auto& [key, value] : memo) {
      add_free(dd, key);
      add_free(dd, value);
    }
  }

  // The ADD of w != FALSE for the first expression w of the list whose
  // support holds the variable.
  add_handle literal_of(int index) {
    for (node_ptr l = vars; l != Nil; l = cdr(l)) {
      add_handle w = BddEnc_expr_to_add(enc, car(l), Nil);
      add_handle support = add_support(dd, w);
      add_free(dd, w);
      bool meets = false;
      for (add_handle s = support; !add_isleaf(s); s = add_then(dd, s)) meets = meets || add_index(dd, s) == index;
      add_free(dd, support);
      if (meets) {
        MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
        node_ptr differs =
            NodeMgr_find_node(MarvoEnv_get_node_mgr(env), NOTEQUAL, car(l), ExprMgr_false(MarvoEnv_get_expr_mgr(env)));
        return BddEnc_expr_to_add(enc, differs, Nil);
      }
    }
    // Each variable the function depends on must be in the support of some expression of vars.
    error_unreachable_code();
  }

  // A referenced result.
  add_handle of(add_handle f) {
    if (add_isleaf(f)) return add_dup(f);
    auto it = memo.find(f);
    if (it != memo.end()) return add_dup(it->second);
    // Splits on the top variable x. Take booleans x above y, both in vars, and f = !x | y: the
    // branches are 1 and y, so p0 is y; e is false, and the then part x & y & !y is false too. The
    // result is y.
    const int index = add_index(dd, f);
    add_handle x = add_new_var_with_index(dd, index);
    add_handle b = literal_of(index);
    add_handle not_x = add_not(dd, x);
    add_handle d = add_and(dd, x, b);
    add_handle e = add_and(dd, not_x, b);
    // The conjunction no longer depends on x, and neither do the branches, so each recursive call
    // has fewer variables and the recursion ends.
    add_handle both = add_and(dd, add_else(dd, f), add_then(dd, f));
    add_handle p0 = of(both);
    add_handle n = add_not(dd, p0);
    // The part a branch adds: nothing when its literal cannot hold, else
    // the literal, the branch's result and what both branches do not share.
    auto adds = [&](add_handle literal, add_handle child) {
      // For a boolean w the else literal is !x & x, which is false, so that branch is not explored
      // at all.
      if (add_is_false(dd, literal)) return add_false(dd);
      add_handle r = of(child);
      add_handle t = add_and(dd, literal, r);
      add_handle part = add_and(dd, t, n);
      add_free(dd, t);
      add_free(dd, r);
      return part;
    };
    add_handle u = adds(e, add_else(dd, f));
    add_handle c = adds(d, add_then(dd, f));
    add_handle c_or_p0 = add_or(dd, c, p0);
    add_handle result = add_or(dd, u, c_or_p0);
    for (add_handle h : {x, b, not_x, d, e, both, p0, n, u, c, c_or_p0}) add_free(dd, h);
    // The memo takes its own references, so a key's handle cannot come to mean another function
    // while the entry exists.
    memo.emplace(add_dup(f), add_dup(result));
    return result;
  }
};

}  // namespace

add_handle compute_add_positive_primes(BddEnc_ptr enc, node_ptr vars, add_handle f) {
  PositivePrimes p{enc, BddEnc_get_dd_manager(enc), vars, {}};
  return p.of(f);
}

node_ptr Sa_prime_to_conjunction(MarvoEnv_ptr env, BddEnc_ptr enc, add_handle prime) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  BddHeld cube(dd, add_to_bdd(dd, prime));
  BddHeld support(dd, bdd_support(dd, cube.get()));
  node_ptr conjunction = ExprMgr_true(exprs);
  // A support is a cube, so following the then branches visits its variables once each. c is
  // borrowed from support and is not freed.
  for (bdd_handle c = support.get(); !bdd_isleaf(c); c = bdd_then(dd, c)) {
    node_ptr var = BddEnc_get_var_name_from_index(enc, bdd_index(dd, c));
    BddHeld positive(dd, bdd_new_var_with_index(dd, bdd_index(dd, c)));
    // prime must be a cube: each variable of its support is then fixed, and one that is not
    // entailed positively holds negated. x & !y gives x and NOT y.
    node_ptr literal = bdd_entailed(dd, cube.get(), positive.get()) ? var : NodeMgr_find_node(nodes, NOT, var, Nil);
    conjunction = ExprMgr_and(exprs, conjunction, literal);
  }
  return conjunction;
}
