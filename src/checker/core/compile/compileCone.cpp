// Cone of influence: direct cones of variables from the flat hierarchy, full
// cones by a memoised breadth-first closure, bounded cones, and the
// constants of an expression. Every cache is a named hash table of the
// symbol table.
#include "checker/core/compile/compileCone.h"

#include <cstdint>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/node/node_env.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/Tuple5.h"
#include "checker/core/utils/fatal.h"

namespace {

// Finds which variables can influence a given set of variables, and which constants an expression
// uses. ComputeCOI compares a validity record with the given hierarchy and rebuilds the direct
// cones when they differ; full cones are then closed on demand from the direct ones and kept
// beside them. ComputeCOIFixpoint can stop after a number of rounds, and its bounded walk reads
// the hierarchy without the caches. Formula_GetConstants follows names into define bodies and
// actual parameters, with a cache of its own. Throughout, Set_Union and Set_Difference take over
// their first argument, while the second still has to be released by its holder.
#define CONE_NOT_COMPUTED reinterpret_cast<Set_t>(static_cast<intptr_t>(-12))
#define CONE_EMPTY reinterpret_cast<Set_t>(static_cast<intptr_t>(-11))
// Also the answer of consts_psl for an operator without a rule; consts_of_kind tests for it before
// the value can be united or released as a set.
#define CONE_IN_PROGRESS reinterpret_cast<Set_t>(static_cast<intptr_t>(-10))

// All variables and functions, no define names.
constexpr unsigned int COI_FILTER = 47;

// The marks are small negative numbers cast to a set pointer, so they must be told apart from real
// sets before a value is released.
bool cone_is_marker(Set_t s) { return s == CONE_NOT_COMPUTED || s == CONE_EMPTY || s == CONE_IN_PROGRESS; }

// Releases the reference the table holds and asks for the entry to be deleted. Marks and null own
// nothing and are skipped.
assoc_retval cone_free_var_entry(void*, void* value, void*) {
  Set_t s = static_cast<Set_t>(value);
  if (s != nullptr && !cone_is_marker(s)) Set_ReleaseSet(s);
  return ASSOC_DELETE;
}

// Here the table owns its Tuple5 keys as well, so key and value go together.
assoc_retval cone_free_tuple_entry(void* key, void* value, void*) {
  Tuple5_destroy(static_cast<Tuple5_ptr>(key));
  return cone_free_var_entry(key, value, nullptr);
}

// Empties the validity record of the per-variable cones (its argument), so
// the next ComputeCOI rebuilds them: a symbol came or went.
void cone_invalidate(SymbTable_ptr, node_ptr, SymbTableTriggerAction, void* arg) {
  // Clears the record alone. The cached sets stay in their tables until cone_build_caches frees
  // them, so those tables must not be read without asking cone_is_valid first.
  clear_assoc(static_cast<hash_ptr>(arg));
}

// The tables of the direct cones (cc0h) and full cones (ccch) get no symbol triggers: the validity
// record decides when they are stale. The table keyed by tuples compares and hashes by content and
// is cleared by a trigger instead. Another name is a programming error.
hash_ptr cone_get_handled_hash(SymbTable_ptr st, const char* name) {
  std::string key(name);
  if (key == "cc0h" || key == "ccch") {
    return SymbTable_get_handled_hash_ptr(st, name, nullptr, nullptr, cone_free_var_entry, nullptr, nullptr, nullptr);
  }
  if (key == "ccdh") {
    return SymbTable_get_handled_hash_ptr(st, name, Tuple5_compare, Tuple5_hash, cone_free_tuple_entry, nullptr,
                                          SymbTable_clear_handled_remove_action_hash, nullptr);
  }
  error_unreachable_code();
}

// What the per-variable cones were built from: the hierarchy and its
// sections. Emptied by the symbol triggers; filled when the cones are built.
hash_ptr cone_validity(SymbTable_ptr st) {
  // Additions and redeclarations go through cone_invalidate and removals through the table's own
  // clearing action; all three leave the record empty.
  return SymbTable_get_handled_hash_ptr(st, "cc_built_from", nullptr, nullptr, nullptr, cone_invalidate,
                                        SymbTable_clear_handled_remove_action_hash, cone_invalidate);
}

// Keys of the validity record. They start at 1, which keeps the null pointer from being a key, and
// SRC_END is the bound of the loops, not a key.
enum ConeSource { SRC_VALID = 1, SRC_FH, SRC_ASSIGN, SRC_INIT, SRC_INVAR, SRC_TRANS, SRC_URGENT, SRC_END };

void* cone_source_value(FlatHierarchy_ptr fh, int what) {
  switch (what) {
    case SRC_VALID:
      // A constant that is not null. An emptied record answers null for each key, which would
      // match a hierarchy section that is Nil; this entry makes the comparison fail even then.
      return reinterpret_cast<void*>(1);
    case SRC_FH:
      return fh;
    case SRC_ASSIGN:
      return FlatHierarchy_get_assign(fh);
    case SRC_INIT:
      return FlatHierarchy_get_init(fh);
    case SRC_INVAR:
      return FlatHierarchy_get_invar(fh);
    case SRC_TRANS:
      return FlatHierarchy_get_trans(fh);
    case SRC_URGENT:
      return FlatHierarchy_get_urgent(fh);
    default:
      return nullptr;
  }
}

void* cone_source_key(int what) { return reinterpret_cast<void*>(static_cast<intptr_t>(what)); }

// Compares pointers, not structure: the hierarchy and each recorded section must be the very ones
// the cones were built from. Without a build state the answer is false, so the cones are rebuilt
// on each ComputeCOI call.
bool cone_is_valid(SymbTable_ptr st, FlatHierarchy_ptr fh) {
  if (cmps == nullptr || !cmp_struct_get_coi(cmps)) return false;
  hash_ptr validity = cone_validity(st);
  for (int w = SRC_VALID; w < SRC_END; ++w) {
    if (find_assoc(validity, cone_source_key(w)) != cone_source_value(fh, w)) return false;
  }
  return true;
}

void cone_mark_valid(SymbTable_ptr st, FlatHierarchy_ptr fh) {
  if (cmps != nullptr) cmp_struct_set_coi(cmps);
  hash_ptr validity = cone_validity(st);
  for (int w = SRC_VALID; w < SRC_END; ++w) insert_assoc(validity, cone_source_key(w), cone_source_value(fh, w));
}

// The result belongs to the caller, who releases it after uniting it.
Set_t cone_deps(SymbTable_ptr st, node_ptr e) { return Formula_GetDependenciesByType(st, e, Nil, COI_FILTER, false); }

// The union of the direct cones of the members of frontier.
Set_t cone_step(SymbTable_ptr st, FlatHierarchy_ptr fh, Set_t frontier, bool use_cache, hash_ptr cache) {
  Set_t next = Set_MakeEmpty();
  Set_Iterator_t it;
  SET_FOREACH(frontier, it) {
    bool flag = false;
    Set_t direct =
        _coi_get_var_coi0(st, fh, static_cast<node_ptr>(Set_GetMember(frontier, it)), &flag, use_cache, cache);
    next = Set_Union(next, direct);
    Set_ReleaseSet(direct);
  }
  return next;
}

// Computes the direct cones of all variables at once, but merely marks the full cones as open;
// ComputeCOI closes those it is asked for.
void cone_build_caches(SymbTable_ptr st, FlatHierarchy_ptr fh, hash_ptr cc0h, hash_ptr ccch) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  const int verbose = node_env_verbose_level(env);

  // Cones of an earlier model or hierarchy must not survive.
  clear_assoc_and_free_entries(cc0h, cone_free_var_entry);
  clear_assoc_and_free_entries(ccch, cone_free_var_entry);

  if (verbose > 1) Logger_log(logger, "Initializing Cone Of Influence...\n");
  if (verbose > 2) Logger_log(logger, "*** INIT COI ***\n");
  SymbTableIter iter;
  SymbTable_gen_iter(st, &iter, STT_VAR);
  for (; !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    node_ptr var = SymbTable_iter_get_symbol(st, &iter);
    // The mark has to be in place before the call below, because _coi_get_var_coi0 takes anything
    // else it finds, even a missing entry, for a finished cone.
    insert_assoc(cc0h, var, CONE_NOT_COMPUTED);
    bool flag = false;
    Set_t direct = _coi_get_var_coi0(st, fh, var, &flag, true, cc0h);
    insert_assoc(ccch, var, CONE_NOT_COMPUTED);
    if (verbose > 2) {
      Logger_nlog(logger, printer, "Variable  %N\n", var);
      if (flag) Logger_log(logger, "  Has non-assign constraints\n");
      Logger_log(logger, "  Initial coi: ");
      Set_PrintSet(printer, Logger_get_stream(logger), direct, nullptr, nullptr);
      Logger_log(logger, "\n");
    }
    // The cache holds its own reference, so this one can go.
    Set_ReleaseSet(direct);
  }
  // Recorded after the loop, when each variable has its entry in both tables.
  cone_mark_valid(st, fh);
  if (verbose > 1) Logger_log(logger, "COI initialized.\n");
}

// ---- Constants --------------------------------------------------------------------

Set_t consts_recur(SymbTable_ptr st, hash_ptr cache, node_ptr e, node_ptr context);

// Consumes both arguments, unlike Set_Union, so calls can be nested without naming the sets in
// between.
Set_t consts_unite(Set_t a, Set_t b) {
  a = Set_Union(a, b);
  Set_ReleaseSet(b);
  return a;
}

// Picks the operands by operator, since PSL nodes keep them in different places. Operands that are
// Nil give the empty set through consts_recur.
Set_t consts_psl(SymbTable_ptr st, hash_ptr cache, node_ptr expr, node_ptr context) {
  PslNode_ptr e = PslNode_convert_from_node_ptr(expr);
  auto c = [&](PslNode_ptr n) { return consts_recur(st, cache, n, context); };
  auto both = [&](PslNode_ptr a, PslNode_ptr b) { return consts_unite(c(a), c(b)); };
  auto three = [&](PslNode_ptr a, PslNode_ptr b, PslNode_ptr d) { return consts_unite(both(a, b), c(d)); };
  switch (psl_node_get_op(e)) {
    case PSL_SERE_BRACES:
    case PSL_SERE_COMPOUND:
    case PSL_ALWAYS:
    case PSL_NEVER:
    case PSL_EVENTUALLY_S:
      return c(psl_node_get_left(e));
    case PSL_SERE_REPEAT:
      // The repeated expression alone is walked; constants in the repetition count are not
      // collected.
      return c(psl_node_sere_repeated_get_expr(e));
    case PSL_REPLICATED:
      return c(psl_node_repl_prop_get_property(e));
    case PSL_SUFFIX_OVERLAP:
    case PSL_SUFFIX_DIAMOND:
    case PSL_SUFFIX_NEXT:
      return both(psl_node_suffix_implication_get_premise(e), psl_node_suffix_implication_get_consequence(e));
    case PSL_WITHIN_S:
    case PSL_WITHIN:
    case PSL_WITHIN_SU:
    case PSL_WITHIN_U: {
      // Three operands in two children: the left child is a pair holding the first two. SELECT
      // below is the mirror case, with the pair on the right.
      PslNode_ptr left = psl_node_get_left(e);
      return three(left != Nil ? psl_node_get_left(left) : Nil, left != Nil ? psl_node_get_right(left) : Nil,
                   psl_node_get_right(e));
    }
    case PSL_NEXT_EVENT_A_S:
    case PSL_NEXT_EVENT_A:
    case PSL_NEXT_EVENT_E_S:
    case PSL_NEXT_EVENT_E:
    case PSL_NEXT_EVENT_S:
    case PSL_NEXT_EVENT:
    case PSL_NEXT_A_S:
    case PSL_NEXT_E_S:
    case PSL_NEXT_A:
    case PSL_NEXT_E:
    case PSL_NEXT_S:
    case PSL_NEXT:
    case PSL_X_S:
    case PSL_X:
      return three(psl_node_extended_next_get_expr(e), psl_node_extended_next_get_when(e),
                   psl_node_extended_next_get_condition(e));
    case PSL_ITE:
      return three(psl_node_get_ite_cond(e), psl_node_get_ite_then(e), psl_node_get_ite_else(e));
    case PSL_SELECT: {
      PslNode_ptr right = psl_node_get_right(e);
      return three(psl_node_get_left(e), right != Nil ? psl_node_get_left(right) : Nil,
                   right != Nil ? psl_node_get_right(right) : Nil);
    }
    case PSL_INFINITY:
    case PSL_RANGE:
      return Set_MakeEmpty();
    case PSL_SERE_CONCAT:
    case PSL_SERE_FUSION:
    case PSL_WORD_CONCAT:
    case PSL_WHILENOT_S:
    case PSL_WHILENOT:
    case PSL_WHILENOT_SU:
    case PSL_WHILENOT_U:
    case PSL_BEFORE_S:
    case PSL_BEFORE:
    case PSL_BEFORE_SU:
    case PSL_BEFORE_U:
    case PSL_UNTIL_S:
    case PSL_UNTIL:
    case PSL_UNTIL_SU:
    case PSL_UNTIL_U:
    case PSL_ABORT:
    case PSL_W:
    case PSL_DOUBLE_BAR:
    case PSL_DOUBLE_AMPERSAND:
    case PSL_OR:
    case PSL_CARET:
    case PSL_TILDE:
    case PSL_DOUBLE_EQUAL:
      return both(psl_node_get_left(e), psl_node_get_right(e));
    default:
      return CONE_IN_PROGRESS;  // no rule: the caller reports it
  }
}

// Computes the constants of one node without looking it up; the operands go back through
// consts_recur and so through the cache. Each branch returns a set the caller owns.
Set_t consts_of_kind(SymbTable_ptr st, hash_ptr cache, node_ptr e, node_ptr context) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  auto c = [&](node_ptr n) { return consts_recur(st, cache, n, context); };
  const int kind = node_get_type(e);
  switch (kind) {
    case FALSE:
    case TRUE:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case UWCONST:
    case SWCONST:
    case TIME:
      // The node itself is the member, so 3 and a word constant of value 3 are different members,
      // and TRUE and FALSE count as constants too.
      return Set_MakeSingleton(e);
    case ATOM:
    case DOT:
    case ARRAY: {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, context);
      if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, env);
      node_ptr name = ResolveSymbol_get_resolved_name(rs);
      // The name is returned as written in e, not as resolved.
      if (ResolveSymbol_is_constant(rs)) return Set_MakeSingleton(e);
      if (ResolveSymbol_is_parameter(rs)) {
        // The actual parameter was written where the module is instantiated, so its names are
        // flattened in that context, not in that of the formal.
        node_ptr actual = Compile_FlattenSexp(st, SymbTable_get_actual_parameter(st, name),
                                              SymbTable_get_actual_parameter_context(st, name));
        return c(actual);
      }
      if (ResolveSymbol_is_define(rs)) {
        // The body is read in the define's own context; in the context of the use its names could
        // resolve to other symbols.
        return consts_recur(st, cache, SymbTable_get_define_body(st, name), SymbTable_get_define_context(st, name));
      }
      // Variables and the remaining kinds of symbol bring no constant; their ranges are not looked
      // into.
      return Set_MakeEmpty();
    }
    case FAILURE:
    case TWODOTS:
    case BIT:
    case UNSIGNED_WORD:
    case SIGNED_WORD:
      // Ranges are not opened: 1..3 yields neither 1 nor 3. FAILURE, which may close a case
      // expression, adds nothing.
      return Set_MakeEmpty();
    case CONTEXT:
      // The node carries its own context in car, which replaces the current one for the expression
      // in cdr.
      return consts_recur(st, cache, cdr(e), car(e));
    case ATTIME:
    case EBU:
    case ABU:
    case NOT:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case BOUNDED_S:
    case BOUNDED_U:
    case EBF:
    case EBG:
    case ABF:
    case ABG:
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
    case UMINUS:
    case NEXT:
    case SMALLINIT:
    case CAST_BOOL:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case WSIZEOF:
    case CAST_TOINT:
    case FLOOR:
      // Just the left child is walked. Whatever the right child holds, such as the range of a
      // bounded operator, is not collected.
      return c(car(e));
    case NFUNCTION:
      // The function's name in car is skipped and its arguments are walked.
      return c(cdr(e));
    case EU:
    case AU:
    case MINU:
    case MAXU:
    case CONS:
    case EQDEF:
    case COLON:
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
    case SINCE:
    case UNTIL:
    case TRIGGERED:
    case RELEASES:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case UNION:
    case SETIN:
    case MOD:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
    case LSHIFT:
    case RSHIFT:
    case LROTATE:
    case RROTATE:
    case CONCATENATION:
    case EXTEND:
    case WRESIZE:
    case WAREAD:
      return consts_unite(c(car(e)), c(cdr(e)));
    case CASE:
    case IFTHENELSE:
      // car is the pair of condition and value, cdr the rest. For "case a = 1 : 2; TRUE : 3; esac"
      // the first node gives 1 from the condition and 2 from the value, and the rest, again a
      // CASE, gives TRUE and 3.
      return consts_unite(consts_unite(c(car(car(e))), c(cdr(car(e)))), c(cdr(e)));
    case BIT_SELECTION:
    case WAWRITE:
      // Three operands, the last two packed as a pair in the right child.
      return consts_unite(consts_unite(c(car(e)), c(car(cdr(e)))), c(cdr(cdr(e))));
    case COUNT: {
      Set_t result = Set_MakeEmpty();
      for (node_ptr l = car(e); l != Nil; l = cdr(l)) result = consts_unite(result, c(car(l)));
      return result;
    }
    default:
      // PSL operators have their own range of kinds. One that consts_psl does not know falls
      // through to the error below.
      if (kind >= 1000 && kind <= 1061) {
        Set_t result = consts_psl(st, cache, e, context);
        if (result != CONE_IN_PROGRESS) return result;
      }
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                            "\nformulaGetConstantsRecur: Reached undefined connective (%d)\n", kind);
      ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }
}

// The memoising entry to the walk. It returns a set the caller releases, whether found or
// computed.
Set_t consts_recur(SymbTable_ptr st, hash_ptr cache, node_ptr e, node_ptr context) {
  if (e == Nil) return Set_MakeEmpty();
  // The context belongs to the key, as the same name can stand for different symbols in two
  // contexts. find_node gives one node per pair, so the lookup can go by pointer.
  node_ptr key = NodeMgr_find_node(node_env_node_mgr(SymbTable_get_environment(st)), CONTEXT, context, e);
  Set_t hit = static_cast<Set_t>(find_assoc(cache, key));
  if (hit == CONE_EMPTY) return Set_MakeEmpty();
  if (hit != nullptr) return Set_Copy(hit);
  Set_t result = consts_of_kind(st, cache, e, context);
  // An empty result is not kept: it is computed again at the next call.
  if (!Set_IsEmpty(result)) {
    result = Set_Freeze(result);
    // The table gets a reference of its own, which cone_free_var_entry releases later; the other
    // goes to the caller.
    insert_assoc(cache, key, Set_Copy(result));
  }
  return result;
}

}  // namespace

// Unites what the assignments and constraints of var read. var itself is a member only if it
// depends on itself: next(x) := x + y gives x and y, next(x) := y gives y.
Set_t _coi_get_var_coi0(SymbTable_ptr st, FlatHierarchy_ptr fh, node_ptr var, bool* non_assign_flag, bool use_cache,
                        hash_ptr cache) {
  if (use_cache) {
    Set_t hit = static_cast<Set_t>(find_assoc(cache, var));
    // Only the mark counts as a miss, so a variable must have been entered by cone_build_caches
    // first. On a hit *non_assign_flag is left as it was, even if var has constraints.
    if (hit != CONE_NOT_COMPUTED) return Set_Copy(hit);
  }
  NodeMgr_ptr nodes = node_env_node_mgr(SymbTable_get_environment(st));
  Set_t result = Set_MakeEmpty();
  auto add = [&](node_ptr e) {
    if (e == Nil) return;
    Set_t d = cone_deps(st, e);
    result = Set_Union(result, d);
    Set_ReleaseSet(d);
  };
  // The hierarchy files the current, initial and next value under separate keys, so all three are
  // needed. With init(x) := a and next(x) := b the cone holds a and b.
  for (node_ptr key : {var, NodeMgr_find_node(nodes, SMALLINIT, var, Nil), NodeMgr_find_node(nodes, NEXT, var, Nil)}) {
    add(FlatHierarchy_lookup_assign(fh, key));
    node_ptr constraints = FlatHierarchy_lookup_constraints(fh, key);
    // Set but not cleared here, so the caller has to start it at false.
    if (constraints != Nil) *non_assign_flag = true;
    add(constraints);
  }
  if (use_cache) {
    result = Set_Freeze(result);
    insert_assoc(cache, var, Set_Copy(result));
  }
  return result;
}

Set_t ComputeCOI(SymbTable_ptr st, FlatHierarchy_ptr fh, Set_t vars) {
  Set_t result = Set_Copy(vars);
  hash_ptr cc0h = cone_get_handled_hash(st, "cc0h");
  hash_ptr ccch = cone_get_handled_hash(st, "ccch");
  if (!cone_is_valid(st, fh)) cone_build_caches(st, fh, cc0h, ccch);

  Set_Iterator_t it;
  SET_FOREACH(vars, it) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(vars, it));
    Set_t cone = static_cast<Set_t>(find_assoc(ccch, v));
    // The closure is made once per variable, on its first request.
    if (cone == CONE_NOT_COMPUTED) {
      cone = Set_MakeSingleton(v);
      Set_t frontier = Set_Copy(cone);
      // Only the newly reached variables are expanded in each round.
      while (!Set_IsEmpty(frontier)) {
        // Say x reads y, y reads z, and z reads nothing. From x the rounds find y, then z, then
        // nothing, which leaves the frontier empty and the cone as x, y, z.
        Set_t next = cone_step(st, fh, frontier, true, cc0h);
        Set_ReleaseSet(frontier);
        // Must come before the union below: once next is part of the cone, the difference would be
        // empty and the walk would stop after one round. Removing known variables also ends the
        // walk on circular dependencies.
        frontier = Set_Difference(Set_Copy(next), cone);
        cone = Set_Union(cone, next);
        Set_ReleaseSet(next);
      }
      cone = Set_Freeze(cone);
      // The cache takes over this reference, so the cone is not released here; the union below
      // merely reads it.
      insert_assoc(ccch, v, cone);
    }
    // A name the cache does not hold (not a variable of the table) brings
    // no cone.
    if (cone != nullptr) result = Set_Union(result, cone);
  }
  return result;
}

Set_t ComputeCOIFixpoint(SymbTable_ptr st, FlatHierarchy_ptr fh, node_ptr expr, int steps, bool* reached) {
  Set_t deps = cone_deps(st, expr);
  if (steps == -1) {
    Set_t result = ComputeCOI(st, fh, deps);
    Set_ReleaseSet(deps);
    if (reached != nullptr) *reached = true;
    return result;
  }
  // cone takes over the reference of deps, which is therefore not released separately.
  Set_t cone = deps;
  Set_t frontier = Set_Copy(deps);
  // With steps 0 the result is just the variables of expr. If expr reads x, x reads y, and y reads
  // nothing, one step gives x and y with *reached false, since y is still unexpanded; the second
  // step finds nothing new and makes it true.
  for (int round = 0; round < steps && !Set_IsEmpty(frontier); ++round) {
    // Works without the cache, so cones need not have been built for this hierarchy and the
    // validity record is neither read nor changed.
    Set_t next = cone_step(st, fh, frontier, false, nullptr);
    Set_ReleaseSet(frontier);
    frontier = Set_Difference(Set_Copy(next), cone);
    cone = Set_Union(cone, next);
    Set_ReleaseSet(next);
  }
  if (reached != nullptr) *reached = Set_IsEmpty(frontier);
  Set_ReleaseSet(frontier);
  return cone;
}

Set_t Formula_GetConstants(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  // Removing a symbol clears these entries, as a cached answer may come from the body of a define.
  hash_ptr cache = SymbTable_get_handled_hash_ptr(st, "cccoh", nullptr, nullptr, cone_free_var_entry, nullptr,
                                                  SymbTable_clear_handled_remove_action_hash, nullptr);
  return consts_recur(st, cache, expr, context);
}
