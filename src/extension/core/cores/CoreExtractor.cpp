// The core extractor: the search that weakens an unsatisfiable LTL formula
// to an unsatisfiable core, or strengthens a satisfiable one, by BDD LTL
// checks after each replacement of a sub-formula by a constant.
#include "extension/core/cores/CoreExtractor.h"

#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/ltl/ltl2duz.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/fatal.h"
#include "extension/core/cores/cores.h"
#include "kit/Owned.h"

// State of one extraction plus the settings that outlive it. The extractor owns the formula tree
// and, through the substitution tables, the trees cut out of it. The working list and the polarity
// map belong to a single extraction and refer to nodes of that same tree, so they are null outside
// a search. Cores_CoreExtractor_reset clears the formula and the tables but keeps the settings, so
// one extractor can serve several properties in turn.
struct Cores_CoreExtractor_TAG {
  EnvObject_TAG parent;
  PolarityMap_ptr polarity_map;
  WorkingList_ptr working_list;
  Cnode_ptr last_constant;
  // 1 weakens; any other value strengthens, since the search tests for 1 alone.
  int algorithm_type;
  int pick_policy;
  Prop_ptr property;
  // The keys are owned here: a replaced sub-formula hangs in no tree any more and is freed with
  // this table. The two tables are exact inverses, so an entry must enter or leave both together,
  // as cores_record does.
  hash_ptr substitutions;          // replaced sub-formula -> constant
  hash_ptr reverse_substitutions;  // constant -> replaced sub-formula
  Cnode_ptr formula;
  SymbTable_ptr st;
  bool expand_implications;
  bool expand_equivalences;
  // Starting column of the marked printout; a negative value selects the form on a single line.
  int indent;
  int indent_increment;
  int options;
};

namespace {

OptsHandler_ptr cores_opts(MarvoEnv_ptr env) { return OptsHandler_get_instance(env); }
int cores_verbosity(MarvoEnv_ptr env) { return get_verbose_level(cores_opts(env)); }

// Copies the text and frees the C string at once, so that a call can be used directly as a log
// argument: the temporary std::string lives until the log statement ends.
std::string cores_text(Cnode_ptr n) {
  char* s = Cnode_sprint(n);
  std::string out = s;
  MMfree(s);
  return out;
}

std::string cores_expr_text(MarvoEnv_ptr env, node_ptr e) {
  char* s = sprint_node(MarvoEnv_get_wff_printer(env), e);
  std::string out = s != nullptr ? s : "";
  MMfree(s);
  return out;
}

// Frees the trees of the replaced sub-formulas (the keys) and the two
// associations.
void cores_free_substitutions(Cores_CoreExtractor_ptr self) {
  if (self->substitutions != nullptr) {
    assoc_foreach(
        self->substitutions,
        [](void* key, void*, void*) -> assoc_retval {
          // Only the keys are destroyed. A constant is itself a node of the formula tree or of a
          // replaced tree and goes with that tree; destroying the values here as well would free
          // them twice.
          Cores_Cnode_destroy_tree(static_cast<Cnode_ptr>(key));
          return ASSOC_CONTINUE;
        },
        nullptr);
    free_assoc(self->substitutions);
  }
  if (self->reverse_substitutions != nullptr) free_assoc(self->reverse_substitutions);
  self->substitutions = nullptr;
  self->reverse_substitutions = nullptr;
}

void cores_core_extractor_obj_finalize(Object_ptr object, void*) {
  auto self = reinterpret_cast<Cores_CoreExtractor_ptr>(object);
  // The reset releases the search, the formula and the tables, but leaves two fresh empty tables
  // behind, which the next call then frees.
  Cores_CoreExtractor_reset(self);
  cores_free_substitutions(self);
  env_object_deinit(ENV_OBJECT(self));
  MMfree(self);
}

// Sets both pointers to null, so a second call does nothing. Cores_CoreExtractor_extract_core
// depends on this: it calls the function ahead of several returns, and its guard then runs it once
// more.
void cores_release_search(Cores_CoreExtractor_ptr self) {
  if (self->working_list != nullptr) WorkingList_destroy(self->working_list);
  if (self->polarity_map != nullptr) PolarityMap_destroy(self->polarity_map);
  self->working_list = nullptr;
  self->polarity_map = nullptr;
}

// Offers the direct operands of n to the search, or the choice of Cnode_Opt_constrained_add_nodes
// when that option is set. It is used for the root at the start and for each sub-formula whose
// replacement was rolled back, so the search moves from large sub-formulas to smaller ones.
void cores_enqueue_parts(Cores_CoreExtractor_ptr self, Cnode_ptr n) {
  if (self->options & CORES_OPT_CONSTRAINED_ADD) {
    Cnode_Opt_constrained_add_nodes(n, self->working_list, self->algorithm_type);
    return;
  }
  // The operands of an equivalence count both positively and negatively, so no constant in their
  // place would push the formula in one direction. They are left alone, as are the insides of
  // atomic nodes.
  if (Cnode_is_atomic(n) || Cnode_get_type(n) == IFF) return;
  if (Cnode_get_left(n) != nullptr) WorkingList_add(self->working_list, Cnode_get_left(n));
  if (Cnode_get_right(n) != nullptr) WorkingList_add(self->working_list, Cnode_get_right(n));
}

// Answers in SAT/UNSAT or in TRUE/FALSE depending on the mode, so callers have to compare with the
// values of the mode in force. The null argument makes the check free its BDD itself.
int cores_check(Cores_CoreExtractor_ptr self, node_ptr formula) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  return (self->options & CORES_OPT_MODEL_CHECKING) ? cores_ltl_utils_mc_check(env, formula, nullptr)
                                                    : cores_ltl_utils_sat_check(env, formula, nullptr);
}

void cores_marked(Cnode_ptr n, hash_ptr reverse, std::string& out) {
  if (n == nullptr) return;
  // The lookup goes by node and not by value: a TRUE that was part of the formula from the start
  // has no entry and prints as itself. With TRUE standing for b, the tree "a & TRUE" comes out as
  // "(a & [b])". A null table gives the plain formula.
  if (reverse != nullptr) {
    if (auto* replaced = static_cast<Cnode_ptr>(find_assoc(reverse, n))) {
      out.append("[").append(cores_text(replaced)).append("]");
      return;
    }
  }
  const char* v = UStringMgr_get_string_text(Cnode_get_value(n));
  Cnode_ptr l = Cnode_get_left(n), r = Cnode_get_right(n);
  if (l != nullptr && r != nullptr) {
    out.append("(");
    cores_marked(l, reverse, out);
    out.append(" ").append(v).append(" ");
    cores_marked(r, reverse, out);
    out.append(")");
  } else if (l != nullptr || r != nullptr) {
    out.append("(").append(v).append(" ");
    cores_marked(l != nullptr ? l : r, reverse, out);
    out.append(")");
  } else {
    out.append(v);
  }
}

// The marked printout spread over lines: every operator node not replaced
// opens and closes its parenthesis on lines of its own at its indentation,
// with its operator and children one increment further in; leaves and
// replaced sub-formulas take one line each.
void cores_marked_lines(Cnode_ptr n, hash_ptr reverse, int indent, int increment, std::string& out) {
  if (n == nullptr) return;
  // The indent must not be negative here, because it becomes a string length.
  // cores_core_extractor_get_marked_formula sends negative values to cores_marked instead.
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  if (reverse != nullptr) {
    if (auto* replaced = static_cast<Cnode_ptr>(find_assoc(reverse, n))) {
      out.append(pad).append("[").append(cores_text(replaced)).append("]\n");
      return;
    }
  }
  const char* v = UStringMgr_get_string_text(Cnode_get_value(n));
  Cnode_ptr l = Cnode_get_left(n), r = Cnode_get_right(n);
  if (l == nullptr && r == nullptr) {
    out.append(pad).append(v).append("\n");
    return;
  }
  const int inner = indent + increment;
  const std::string inner_pad(static_cast<std::size_t>(inner), ' ');
  out.append(pad).append("(\n");
  // An infix operator stands between its operands, a prefix one before its operand. For "a & TRUE"
  // with TRUE standing for b, indent 0 and increment 2, the lines are "(", "a", "&", "[b]" and
  // ")", the middle three indented by two spaces.
  if (l != nullptr && r != nullptr) {
    cores_marked_lines(l, reverse, inner, increment, out);
    out.append(inner_pad).append(v).append("\n");
    cores_marked_lines(r, reverse, inner, increment, out);
  } else {
    out.append(inner_pad).append(v).append("\n");
    cores_marked_lines(l != nullptr ? l : r, reverse, inner, increment, out);
  }
  out.append(pad).append(")\n");
}

// The map of the tree as it stands: the literals met by a walk that does
// not enter atomic nodes (literals themselves are visited).
void cores_refill_map(Cores_CoreExtractor_ptr self) {
  // The map is built anew because a commit takes whole subtrees out of the formula, and the old
  // map would still list the literals inside them as occurrences.
  if (self->polarity_map != nullptr) PolarityMap_destroy(self->polarity_map);
  self->polarity_map = PolarityMap_create();
  std::vector<Cnode_ptr> stack{self->formula};
  while (!stack.empty()) {
    Cnode_ptr n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    // This test has to come before the atomic one: names are atomic too, and would otherwise be
    // skipped without being added.
    if (Cnode_is_literal(n)) {
      PolarityMap_add(self->polarity_map, n);
      continue;
    }
    if (Cnode_is_atomic(n)) continue;
    // The right operand is pushed first so that the left one is popped first, which visits the
    // literals from left to right. Missing operands are pushed as null and dropped at the top of
    // the loop.
    stack.push_back(Cnode_get_right(n));
    stack.push_back(Cnode_get_left(n));
  }
}

// Records that constant stands for replaced (or for what an earlier
// constant replaced was standing for).
void cores_record(Cores_CoreExtractor_ptr self, Cnode_ptr replaced, Cnode_ptr constant) {
  // A constant put in earlier can itself be replaced later. If c1 stands for a and is now replaced
  // by c2, both entries of c1 are removed, c1 is destroyed, and a is recorded against c2. The
  // tables thus lead back to the original sub-formula and not to a constant in between. The node
  // passed as replaced may be gone after this call.
  if (auto* earlier = static_cast<Cnode_ptr>(find_assoc(self->reverse_substitutions, replaced))) {
    remove_assoc(self->reverse_substitutions, replaced);
    remove_assoc(self->substitutions, earlier);
    Cnode_destroy(replaced);
    replaced = earlier;
  }
  insert_assoc(self->substitutions, replaced, constant);
  insert_assoc(self->reverse_substitutions, constant, replaced);
}

}  // namespace

// ---- Pure literals -----------------------------------------------------------------

Cnode_ptr Cnode_Opt_pure_literal_optimization(MarvoEnv_ptr env, Cnode_ptr formula, PolarityMap_ptr map,
                                              hash_ptr replacements) {
  // Replaces each name that occurs with one polarity only: by TRUE if its occurrences are
  // positive, by FALSE if they are negative. In "(a | b) & !b", a is only positive and becomes
  // TRUE, while b occurs both ways and stays. The pure names are gathered in a first pass because
  // the second one removes keys from the map, which must not happen under a running iterator.
  auto* nodes = MarvoEnv_get_node_mgr(env);
  std::vector<string_ptr> pure;
  std::vector<bool> positive;
  PolarityMapIter_ptr it = PolarityMap_iter_create(map, nodes);
  for (; PolarityMap_iter_is_valid(it); PolarityMap_iter_next(it)) {
    Pair_ptr sets = PolarityMap_iter_get_sets(it);
    auto* pos = static_cast<Olist_ptr>(Pair_get_first(sets));
    auto* neg = static_cast<Olist_ptr>(Pair_get_second(sets));
    const bool has_pos = pos != nullptr && !Olist_is_empty(pos);
    const bool has_neg = neg != nullptr && !Olist_is_empty(neg);
    // Equal flags mean that the name occurs both ways or has no occurrence left; neither case is
    // pure.
    if (has_pos == has_neg) continue;
    pure.push_back(PolarityMap_iter_get_key(it));
    positive.push_back(has_pos);
  }
  PolarityMap_iter_destroy(it);
  for (std::size_t i = 0; i < pure.size(); ++i) {
    std::vector<Cnode_ptr> occurrences;
    Pair_ptr sets = nullptr;
    // Any occurrence finds the entry by its name.
    {
      PolarityMapIter_ptr look = PolarityMap_iter_create(map, nodes);
      for (; PolarityMap_iter_is_valid(look); PolarityMap_iter_next(look)) {
        if (PolarityMap_iter_get_key(look) == pure[i]) sets = PolarityMap_iter_get_sets(look);
      }
      PolarityMap_iter_destroy(look);
    }
    auto* list = static_cast<Olist_ptr>(positive[i] ? Pair_get_first(sets) : Pair_get_second(sets));
    // The occurrences are copied out before the key is removed, so the replacement loop does not
    // depend on lists that belong to the map.
    for (Cnode_ptr element : Olist_range<Cnode_ptr>(list)) {
      occurrences.push_back(element);
    }
    PolarityMap_key_remove_all(map, pure[i]);
    for (Cnode_ptr occurrence : occurrences) {
      Cnode_ptr constant = Cores_Cnode_create_boolean_node(env, positive[i]);
      // When the whole formula is this one literal, the constant becomes the new root, hence the
      // assignment.
      formula = Cores_Cnode_replace(formula, occurrence, constant);
      // The cut-out literal is not destroyed: it is handed over as a key, and the caller becomes
      // responsible for it.
      if (replacements != nullptr) insert_assoc(replacements, occurrence, constant);
    }
  }
  return formula;
}

namespace {

// The key recorded for value, or null.
Cnode_ptr cores_key_of(hash_ptr replacements, Cnode_ptr value) {
  // The table maps sub-formulas to constants, so finding the key for a constant takes a linear
  // search that stops at the first match. The callback captures nothing, therefore the wanted
  // value and the result travel in this struct.
  struct Look {
    Cnode_ptr value;
    Cnode_ptr key;
  } look{value, nullptr};
  assoc_foreach(
      replacements,
      [](void* key, void* v, void* arg) -> assoc_retval {
        auto* l = static_cast<Look*>(arg);
        if (v != l->value) return ASSOC_CONTINUE;
        l->key = static_cast<Cnode_ptr>(key);
        return ASSOC_STOP;
      },
      &look);
  return look.key;
}

// Pruning: the folds recorded below n are undone, so that n's subtree is
// whole again and owns every node of it.
void cores_unfold_below(Cnode_ptr n, hash_ptr replacements) {
  for (Cnode_ptr c : {Cnode_get_left(n), Cnode_get_right(n)}) {
    if (c == nullptr) continue;
    if (Cnode_ptr original = cores_key_of(replacements, c)) {
      // The original goes back in its constant's place, its record is dropped, and the constant,
      // now without a user, is destroyed. The walk then continues inside the original, which can
      // hold further folds. The root returned by the replacement can be ignored because c is a
      // child of n and n stays the root.
      Cores_Cnode_replace(n, c, original);
      remove_assoc(replacements, original);
      Cnode_destroy(c);
      cores_unfold_below(original, replacements);
    } else if (!Cnode_is_atomic(c)) {
      cores_unfold_below(c, replacements);
    }
  }
}

}  // namespace

// Folds constants from the leaves upwards and returns the node that now stands in node's place,
// which the caller must use if node was a root. The flag behind changed is set on a fold and never
// cleared, so the caller has to start it at false. Kinds without a rule below, such as IMPLIES and
// IFF, keep their node even with constant operands.
Cnode_ptr Cnode_Opt_simplify_formula(MarvoEnv_ptr env, Cnode_ptr node, hash_ptr replacements, bool prune,
                                     bool* changed) {
  if (node == nullptr || Cnode_is_atomic(node)) return node;
  // The operands are folded first. Each fold hooks its constant into this node through the parent
  // link, so l and r are the current children.
  Cnode_ptr l = Cnode_Opt_simplify_formula(env, Cnode_get_left(node), replacements, prune, changed);
  Cnode_ptr r = Cnode_Opt_simplify_formula(env, Cnode_get_right(node), replacements, prune, changed);
  auto is_const = [](Cnode_ptr c) { return c != nullptr && Cnode_is_boolean(c); };
  auto value = [](Cnode_ptr c) { return Cnode_get_boolean_value(c); };
  int folded = -1;  // -1: stays, 0: FALSE, 1: TRUE
  const int kind = Cnode_get_type(node);
  if (l != nullptr && r != nullptr) {
    if (kind == OR && ((is_const(l) && value(l)) || (is_const(r) && value(r)))) folded = 1;
    if (kind == AND) {
      if ((is_const(l) && !value(l)) || (is_const(r) && !value(r))) {
        folded = 0;
      } else if (is_const(l) && is_const(r)) {
        folded = 1;
      }
    }
    // The right operand decides alone: "p U TRUE" and "p R TRUE" hold at once, whereas "p U FALSE"
    // and "p R FALSE" cannot hold. A constant on the left settles neither.
    if ((kind == UNTIL || kind == RELEASES) && is_const(r)) folded = value(r) ? 1 : 0;
  } else if (l != nullptr && is_const(l)) {
    if (kind == NOT) folded = value(l) ? 0 : 1;
    // A constant has the same value at every step, so next, globally and finally all return it
    // unchanged.
    if (kind == OP_NEXT || kind == OP_GLOBAL || kind == OP_FUTURE) folded = value(l) ? 1 : 0;
  }
  if (folded < 0) return node;
  Cnode_ptr constant = Cores_Cnode_create_boolean_node(env, folded == 1);
  Cnode_ptr up = Cnode_get_parent(node);
  if (up != nullptr) Cores_Cnode_replace(up, node, constant);
  if (replacements != nullptr) {
    // Undoing the inner folds first leaves one record for the largest folded sub-formula. If a was
    // replaced by TRUE in "a | b" and the disjunction now folds, a is put back and its record
    // removed; the key then reads "a | b" and not "TRUE | b", and a is not also recorded
    // separately.
    if (prune) cores_unfold_below(node, replacements);
    insert_assoc(replacements, node, constant);
  } else {
    // Nobody keeps the folded sub-formula.
    Cnode_set_parent(node, nullptr);
    Cores_Cnode_destroy_tree(node);
  }
  *changed = true;
  return constant;
}

// Runs in three stages: pure literals become constants, the entries of the working list fold those
// constants, and the surviving replacements are moved into the extractor's tables. Recording comes
// last because pruning can still take back a literal's replacement when a larger sub-formula
// swallows it. In the pass before the search the list is still empty, so nothing is folded then.
Cnode_ptr cores_core_extractor_pure_literal_optimization(Cores_CoreExtractor_ptr self, Cnode_ptr formula) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  hash_ptr replacements = new_assoc();
  formula = Cnode_Opt_pure_literal_optimization(env, formula, self->polarity_map, replacements);
  if ((self->options & CORES_OPT_SIMPLIFY) && self->working_list != nullptr) {
    // Sub-formulas on the list fold the constants just put in; the list
    // then holds what stands in their place.
    hash_ptr simplified = new_assoc();
    std::vector<Cnode_ptr> entries;
    WorkingListIter_ptr it = WorkingList_iter_create(self->working_list);
    // The entries are copied first, since folding changes the nodes the list refers to; the list
    // itself is updated in one go afterwards.
    for (; WorkingList_iter_is_valid(it); WorkingList_iter_next(it)) entries.push_back(WorkingList_iter_get_value(it));
    WorkingList_iter_destroy(it);
    for (Cnode_ptr entry : entries) {
      bool changed = false;
      // The text has to be taken now, because folding changes the tree below entry.
      const std::string before = cores_text(entry);
      Cnode_ptr after = Cnode_Opt_simplify_formula(env, entry, replacements, true, &changed);
      if (!changed) continue;
      if (after != entry) {
        insert_assoc(simplified, entry, after);
        // If the folded entry was the whole formula, its constant is the new root.
        if (entry == formula) formula = after;
      }
      if (cores_verbosity(env) >= 1) {
        StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "=> Simplification done:\n=> '%s' to '%s'\n",
                              before.c_str(), cores_text(after).c_str());
      }
    }
    WorkingList_replace_all(self->working_list, simplified);
    free_assoc(simplified);
  }
  struct Pass {
    Cores_CoreExtractor_ptr self;
    MarvoEnv_ptr env;
  } pass{self, env};
  assoc_foreach(
      replacements,
      [](void* key, void* value, void* arg) -> assoc_retval {
        auto* p = static_cast<Pass*>(arg);
        auto occurrence = static_cast<Cnode_ptr>(key);
        auto constant = static_cast<Cnode_ptr>(value);
        Logger_ptr log = MarvoEnv_get_logger(p->env);
        OptsHandler_ptr opts = cores_opts(p->env);
        // A replaced sub-formula no longer belongs to the formula. Left on the list, it would
        // later be chosen and replaced in a tree that does not contain it.
        if (p->self->working_list != nullptr && WorkingList_remove(p->self->working_list, occurrence)) {
          Logger_vlog(log, opts, 1, "Removed pure literal '%s' from the working list\n",
                      cores_text(occurrence).c_str());
        }
        Logger_vlog(log, opts, 1, "PLO%s: '%s' -> '%s'\n", (p->self->options & CORES_OPT_SIMPLIFY) ? " (+SIM)" : "",
                    cores_text(occurrence).c_str(), cores_text(constant).c_str());
        // This has to follow the log lines, as it may destroy occurrence when that node was itself
        // a constant put in earlier.
        cores_record(p->self, occurrence, constant);
        return ASSOC_CONTINUE;
      },
      &pass);
  free_assoc(replacements);
  return formula;
}

// ---- LTL checks -------------------------------------------------------------------

int cores_ltl_utils_check_ltlspec(MarvoEnv_ptr env, Prop_ptr prop, bdd_handle* out) {
  // Decides an LTL property with the BDD tableau check. The result starts as an error and is
  // changed only after the check has run to its end, so a report raised on the way yields
  // CORES_CHECK_ERROR. The guard is declared outside the protected block, so the check is
  // destroyed in that case too.
  auto* errmgr = MarvoEnv_get_error_mgr(env);
  int result = CORES_CHECK_ERROR;
  Ltl_StructCheckLtlSpec_ptr check = nullptr;
  // The check's tableau layer goes with the check, on every path.
  struct CheckGuard {
    Ltl_StructCheckLtlSpec_ptr* check;
    ~CheckGuard() {
      if (*check != nullptr) Ltl_StructCheckLtlSpec_destroy(*check);
    }
  } guard{&check};
  const bool finished = ErrorMgr_protect(errmgr, [&] {
    check = Ltl_StructCheckLtlSpec_create(env, prop);
    Ltl_StructCheckLtlSpec_set_negate_formula(check, true);
    Ltl_StructCheckLtlSpec_set_do_rewriting(check, true);
    Ltl_StructCheckLtlSpec_set_ltl2duz(check, ltl2duz);
    Ltl_StructCheckLtlSpec_build(check, false);
    Ltl_StructCheckLtlSpec_check(check);
    DDMgr_ptr dd = BddEnc_get_dd_manager(Ltl_StructCheckLtlSpec_get_bdd_enc(check));
    bdd_handle s0 = Ltl_StructCheckLtlSpec_get_clean_s0(check);
    // The set holds the initial states from which the negated formula can be satisfied; an empty
    // set therefore means that the property holds.
    result = bdd_is_false(dd, s0) ? CORES_CHECK_HOLDS : CORES_CHECK_VIOLATED;
    if (cores_verbosity(env) > 2) Ltl_StructCheckLtlSpec_print_result(check);
    // With out given, the handle passes to the caller, who must free it with bdd_free; otherwise
    // it is freed here. On an error out may be left untouched, so callers should set it to null
    // beforehand.
    if (out != nullptr) {
      *out = s0;
    } else {
      bdd_free(dd, s0);
    }
  });
  return finished ? result : CORES_CHECK_ERROR;
}

namespace {

int cores_check_formula(MarvoEnv_ptr env, node_ptr formula, bdd_handle* out) {
  // The property is a temporary wrapper around the formula and is destroyed on every way out; a
  // handle returned through out does not depend on it.
  Prop_ptr prop = Prop_create_partial(env, formula, Prop_Ltl);
  teld::Owned<Prop_destroy> guard(prop);
  return cores_ltl_utils_check_ltlspec(env, prop, out);
}

}  // namespace

int cores_ltl_utils_sat_check(MarvoEnv_ptr env, node_ptr formula, bdd_handle* out) {
  if (cores_verbosity(env) >= 2) {
    Logger_log(MarvoEnv_get_logger(env), "=> Satisfiability check '%s'\n", cores_expr_text(env, formula).c_str());
  }
  auto* nodes = MarvoEnv_get_node_mgr(env);
  // The formula is satisfiable exactly when its negation is violated.
  const int r = cores_check_formula(env, NodeMgr_find_node(nodes, NOT, formula, Nil), out);
  if (r == CORES_CHECK_VIOLATED) return CORES_CHECK_SAT;
  if (r == CORES_CHECK_HOLDS) return CORES_CHECK_UNSAT;
  return CORES_CHECK_ERROR;
}

int cores_ltl_utils_mc_check(MarvoEnv_ptr env, node_ptr formula, bdd_handle* out) {
  if (cores_verbosity(env) >= 2) {
    Logger_log(MarvoEnv_get_logger(env), "=> Model check '%s'\n", cores_expr_text(env, formula).c_str());
  }
  const int r = cores_check_formula(env, formula, out);
  if (r == CORES_CHECK_HOLDS) return CORES_CHECK_TRUE;
  if (r == CORES_CHECK_VIOLATED) return CORES_CHECK_FALSE;
  return CORES_CHECK_ERROR;
}

// ---- Constrained enqueueing and printout -------------------------------------------

void Cnode_Opt_constrained_add_nodes(Cnode_ptr formula, WorkingList_ptr list, int type) {
  // Weakening (type 1) shrinks through positive disjunctions and
  // implications and negative conjunctions; strengthening the other way.
  const int target = type == 1 ? CNODE_POLARITY_POSITIVE : CNODE_POLARITY_NEGATIVE;
  // The walk leaves out operands whose constant would decide the whole operator, since trying them
  // amounts to replacing the operator itself. Weakening "(p & q) | r" in a positive place: TRUE
  // for r would make the disjunction TRUE, so the walk descends; r is atomic and is dropped, while
  // p and q go on the list, because either can become TRUE and leave the other in force.
  const int opposite = type == 1 ? CNODE_POLARITY_NEGATIVE : CNODE_POLARITY_POSITIVE;
  std::vector<Cnode_ptr> queue{formula};
  // The queue grows while it is walked, so it is indexed and not iterated; push_back may move its
  // storage.
  for (std::size_t i = 0; i < queue.size(); ++i) {
    Cnode_ptr n = queue[i];
    if (n == nullptr || Cnode_is_atomic(n)) continue;
    Cnode_ptr l = Cnode_get_left(n), r = Cnode_get_right(n);
    const int kind = Cnode_get_type(n);
    const int polarity = Cnode_get_polarity(n);
    auto to_list = [&](Cnode_ptr c) {
      if (c != nullptr) WorkingList_add(list, c);
    };
    switch (kind) {
      case IFF:
        break;
      case OR:
      case IMPLIES:
      case AND: {
        // A conjunction is decided by FALSE and a disjunction or implication by TRUE, which is why
        // AND uses the opposite polarity. When strengthening, FALSE for one conjunct of a positive
        // "p & q" makes all of it FALSE, so the walk descends there and lists the operands of a
        // positive OR.
        const bool descend = (kind == AND) ? polarity == opposite : polarity == target;
        if (descend) {
          queue.push_back(l);
          queue.push_back(r);
        } else {
          to_list(l);
          to_list(r);
        }
        break;
      }
      case NOT:
      case OP_NEXT:
      case OP_GLOBAL:
      case OP_FUTURE:
        // One operand, and its constant fixes the whole node, as in "X TRUE" or "!FALSE". The node
        // itself gives no entry, but its operand is searched further.
        queue.push_back(l);
        break;
      case UNTIL:
      case RELEASES:
        // A constant on the right decides U and R, so only the left operand can be replaced with a
        // distinct effect.
        queue.push_back(r);
        to_list(l);
        break;
      default:
        to_list(l);
        to_list(r);
        break;
    }
  }
}

// Returns a string the caller must release with MMfree. A negative indent gives one line and
// ignores increment.
char* cores_core_extractor_get_marked_formula(Cnode_ptr node, hash_ptr reverse_substitutions, int indent,
                                              int increment) {
  std::string out;
  if (indent < 0) {
    cores_marked(node, reverse_substitutions, out);
  } else {
    cores_marked_lines(node, reverse_substitutions, indent, increment, out);
  }
  auto* s = static_cast<char*>(MMalloc(out.size() + 1));
  out.copy(s, out.size());
  // std::string::copy writes no terminator, hence the extra byte above.
  s[out.size()] = '\0';
  return s;
}

// ---- The extractor ---------------------------------------------------------------------

Cores_CoreExtractor_ptr Cores_CoreExtractor_create(MarvoEnv_ptr env) {
  // The memory comes from MMalloc and no constructor runs, so every field has to be set here,
  // including any added later.
  auto self = static_cast<Cores_CoreExtractor_ptr>(MMalloc(sizeof(Cores_CoreExtractor_TAG)));
  env_object_init(ENV_OBJECT(self), env);
  self->polarity_map = nullptr;
  self->working_list = nullptr;
  self->last_constant = nullptr;
  self->algorithm_type = 1;
  self->pick_policy = 0;
  self->property = nullptr;
  self->substitutions = new_assoc();
  self->reverse_substitutions = new_assoc();
  self->formula = nullptr;
  self->st = MarvoEnv_get_symb_table(env);
  self->expand_implications = false;
  self->expand_equivalences = true;
  self->indent = -1;
  self->indent_increment = 0;
  self->options = 0;
  OBJECT(self)->finalize = cores_core_extractor_obj_finalize;
  return self;
}

void Cores_CoreExtractor_destroy(Cores_CoreExtractor_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void Cores_CoreExtractor_set_options(Cores_CoreExtractor_ptr self, int options) { self->options = options; }
void Cores_CoreExtractor_set_pick_policy(Cores_CoreExtractor_ptr self, int policy) { self->pick_policy = policy; }
// Policy 2 expands implications, 3 equivalences, 4 both; any other value expands neither. Without
// a call, the extractor behaves as under policy 3.
void Cores_CoreExtractor_set_rewrite_policy(Cores_CoreExtractor_ptr self, int policy) {
  self->expand_implications = policy == 2 || policy == 4;
  self->expand_equivalences = policy == 3 || policy == 4;
}
void Cores_CoreExtractor_set_algorithm_type(Cores_CoreExtractor_ptr self, int type) { self->algorithm_type = type; }
void Cores_CoreExtractor_set_indent(Cores_CoreExtractor_ptr self, int indent) { self->indent = indent; }
void Cores_CoreExtractor_set_indent_increment(Cores_CoreExtractor_ptr self, int increment) {
  self->indent_increment = increment;
}

void Cores_CoreExtractor_reset(Cores_CoreExtractor_ptr self) {
  cores_release_search(self);
  if (self->formula != nullptr) Cores_Cnode_destroy_tree(self->formula);
  self->formula = nullptr;
  self->last_constant = nullptr;
  cores_free_substitutions(self);
  self->substitutions = new_assoc();
  self->reverse_substitutions = new_assoc();
}

node_ptr Cores_CoreExtractor_get_extracted_formula(Cores_CoreExtractor_ptr self) {
  return property_utils_build_sexpr(self->formula);
}

// Returns 0 on failure, 1 if the property was skipped because its status does not fit the
// requested direction, and 2 when the search is complete. An extractor that has already handled a
// property must be reset first: this function destroys the old formula but leaves the substitution
// tables, whose entries would then refer to destroyed constants.
int Cores_CoreExtractor_extract_core(Cores_CoreExtractor_ptr self, Prop_ptr prop) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  Logger_ptr log = MarvoEnv_get_logger(env);
  OptsHandler_ptr opts = cores_opts(env);
  const bool mc_mode = (self->options & CORES_OPT_MODEL_CHECKING) != 0;
  self->property = prop;

  // A violated negation proves satisfiability only if the model allows every behaviour of its
  // variables. Anything that constrains them would turn the answer into one about the model, so
  // such a model is refused; model checking takes any model.
  if (!mc_mode) {
    auto* sexp = MarvoEnv_get_sexp_fsm(env);
    const bool pure = sexp != nullptr && SexpFsm_is_syntactically_universal(sexp) &&
                      SymbTable_get_frozen_vars_num(self->st) == 0 && SymbTable_get_defines_num(self->st) == 0 &&
                      SymbTable_get_array_defines_num(self->st) == 0;
    if (!pure) {
      Logger_vlog(log, opts, 0,
                  "=> ERROR: the current model cannot be used for satisfiability (The model should only contain "
                  "VARs and LTLSPECs)\n");
      return 0;
    }
  }

  self->working_list = WorkingList_create(self->pick_policy);
  if (self->options & CORES_OPT_PURE_LITERALS) self->polarity_map = PolarityMap_create();
  // The list and the map live for this extraction only, also when a
  // report (a past operator, say) ends it.
  teld::Owned<cores_release_search> search_guard(self);
  if (self->formula != nullptr) Cores_Cnode_destroy_tree(self->formula);
  // Cleared before the build, because a report raised there leaves this function early; the later
  // reset would otherwise destroy the old tree a second time.
  self->formula = nullptr;
  // The first pure literal pass works on the map handed over here; it is null when the option is
  // off.
  self->formula = property_utils_build_cformula(env, Prop_get_expr(prop), self->polarity_map, self->expand_equivalences,
                                                self->expand_implications);
  if (self->formula == nullptr) {
    cores_release_search(self);
    return 0;
  }

  if (!(self->options & CORES_OPT_SKIP_FIRST_CHECK)) {
    const int r = cores_check(self, property_utils_build_sexpr(self->formula));
    int found;
    if (r == CORES_CHECK_SAT || r == CORES_CHECK_TRUE) {
      found = 0;
    } else if (r == CORES_CHECK_UNSAT || r == CORES_CHECK_FALSE) {
      found = 1;
    } else {
      error_unreachable_code_msg("Could not determine automatically the algorithm type\n");
    }
    // An unsatisfiable or false formula gives 1, a satisfiable or true one gives 0. The option
    // takes that value over whatever was asked for; without it, a different request skips the
    // property.
    if (self->options & CORES_OPT_ADOPT_TYPE) {
      self->algorithm_type = found;
    } else if (found != self->algorithm_type) {
      const char* what = mc_mode ? (self->algorithm_type == 1 ? "weaken a true" : "strengthen a false")
                                 : (self->algorithm_type == 1 ? "weaken a sat" : "strengthen an unsat");
      Logger_vlog(log, opts, 0, "********   WARNING   ********\n");
      Logger_vlog(log, opts, 0, "Trying to %s formula\n", what);
      Logger_vlog(log, opts, 0, "%s", cores_text(self->formula).c_str());
      Logger_vlog(log, opts, 0, "\n");
      Logger_vlog(log, opts, 0, "******** END WARNING ********\n");
      cores_release_search(self);
      return 1;
    }
  }

  if (self->options & CORES_OPT_PURE_LITERALS) {
    self->formula = cores_core_extractor_pure_literal_optimization(self, self->formula);
    Cores_Cnode_compute_tree_size(self->formula);
  }

  const bool weaken = self->algorithm_type == 1;
  // Only here can the constant for the whole formula pass the check: FALSE holds in a model that
  // has no infinite run. In the other modes it is bound to fail, as TRUE is neither unsatisfiable
  // nor false in a model and FALSE is not satisfiable, so the search starts with the parts.
  if (mc_mode && !weaken) {
    WorkingList_add(self->working_list, self->formula);
  } else if (self->options & CORES_OPT_CONSTRAINED_ADD) {
    Cnode_Opt_constrained_add_nodes(self->formula, self->working_list, self->algorithm_type);
  } else {
    cores_enqueue_parts(self, self->formula);
  }

  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  // Each round tries one sub-formula. Weakening "(a & !a) & b": TRUE for "a & !a" leaves b, which
  // is satisfiable, so it is rolled back and its operands are listed; TRUE for b keeps the formula
  // unsatisfiable and is committed; TRUE for a or for "!a" fails. What remains is "(a & !a) &
  // TRUE".
  while (!WorkingList_is_empty(self->working_list)) {
    Cnode_ptr n = WorkingList_choose(self->working_list);
    if (cores_verbosity(env) >= 3) {
      WorkingList_print(self->working_list, StreamMgr_get_error_stream(streams));
      StreamMgr_print_error(streams, "\n=> NEW WORKING LIST ITERATION <=\n");
      StreamMgr_print_error(streams, "=> Current formula: '%s'\n=> Replacing subformula: '%s'\n",
                            cores_text(self->formula).c_str(), cores_text(n).c_str());
    }
    // The constant that keeps the formula's direction: TRUE under a
    // positive occurrence weakens, FALSE strengthens, and the reverse
    // under a negative (or mixed) one.
    const bool positive = Cnode_get_polarity(n) == CNODE_POLARITY_POSITIVE;
    // In "!a" the occurrence of a is negative, so weakening puts FALSE there and "!a" becomes
    // TRUE; strengthening puts TRUE there and "!a" becomes FALSE.
    Cnode_ptr constant = Cores_Cnode_create_boolean_node(env, weaken ? positive : !positive);
    self->formula = Cores_Cnode_replace(self->formula, n, constant);
    self->last_constant = constant;

    const int r = cores_check(self, property_utils_build_sexpr(self->formula));
    if (r == CORES_CHECK_ERROR) {
      StreamMgr_print_error(streams, "=> Some error occurred, terminating\n");
      // The trial is undone before giving up, so the formula keeps the state of the last commit.
      // The constant has not been recorded yet and can be destroyed directly.
      self->formula = Cores_Cnode_replace(self->formula, constant, n);
      Cnode_destroy(constant);
      self->last_constant = nullptr;
      cores_release_search(self);
      return 0;
    }
    // The replacement must preserve the status the formula had: weakening keeps it unsatisfiable
    // or false, strengthening keeps it satisfiable or true.
    const int wanted =
        weaken ? (mc_mode ? CORES_CHECK_FALSE : CORES_CHECK_UNSAT) : (mc_mode ? CORES_CHECK_TRUE : CORES_CHECK_SAT);
    if (r == wanted) {
      if (cores_verbosity(env) >= 3) StreamMgr_print_error(streams, "=> Commit\n");
      cores_record(self, n, constant);
      // The new constant has no polarity of its own yet, and the map filled next sorts the
      // literals by polarity, so this has to come first.
      Cores_Cnode_compute_polarity(self->formula);
      if (self->options & CORES_OPT_PURE_LITERALS) {
        // The map follows the tree as it now stands before the next pass.
        cores_refill_map(self);
        // A commit can make further names pure: once "!a" is gone from "(a & b) & !a", a is only
        // positive and can be replaced without another check.
        self->formula = cores_core_extractor_pure_literal_optimization(self, self->formula);
      }
      // Needed after a commit only, since the ancestors of the constant have shrunk. A rollback
      // restores the very nodes whose sizes were computed before.
      Cores_Cnode_compute_tree_size(self->formula);
    } else {
      if (cores_verbosity(env) >= 3) StreamMgr_print_error(streams, "=> Rollback\n");
      self->formula = Cores_Cnode_replace(self->formula, constant, n);
      Cnode_destroy(constant);
      self->last_constant = nullptr;
      // The sub-formula as a whole is needed, but parts of it may not be, so its operands become
      // candidates. An atomic n adds nothing, which is how the search comes to an end.
      cores_enqueue_parts(self, n);
    }
  }

  Logger_vlog(log, opts, 0, "-- %s formula: %s\n", weaken ? "Weakened" : "Strengthened",
              cores_text(self->formula).c_str());
  if (cores_verbosity(env) >= 2) {
    char* marked = cores_core_extractor_get_marked_formula(self->formula, self->reverse_substitutions, self->indent,
                                                           self->indent_increment);
    Logger_log(log, "-- Whole formula (subformulas between [] are the unnecessary ones):\n%s\n\n", marked);
    MMfree(marked);
    Logger_log(log, "-- Substitutions made:\n");
    struct Pass {
      Logger_ptr log;
    } pass{log};
    assoc_foreach(
        self->substitutions,
        [](void* key, void* value, void* arg) -> assoc_retval {
          Logger_log(static_cast<Pass*>(arg)->log, "     + '%s' => '%s'\n",
                     cores_text(static_cast<Cnode_ptr>(key)).c_str(),
                     cores_text(static_cast<Cnode_ptr>(value)).c_str());
          return ASSOC_CONTINUE;
        },
        &pass);
  }
  if (self->options & CORES_OPT_ENTAILMENT) {
    Logger_log(log, "Entailment check\n");
    // Both start as null so that the cleanup below can tell which checks delivered a handle; one
    // may have failed while the other succeeded.
    bdd_handle in = nullptr, out = nullptr;
    const int r_in = cores_ltl_utils_check_ltlspec(env, prop, &in);
    Prop_ptr result = Prop_create_partial(env, property_utils_build_sexpr(self->formula), Prop_Ltl);
    const int r_out = cores_ltl_utils_check_ltlspec(env, result, &out);
    Prop_destroy(result);
    auto* enc = MarvoEnv_get_bdd_enc(env);
    if (r_in != CORES_CHECK_ERROR && r_out != CORES_CHECK_ERROR && enc != nullptr) {
      DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
      auto answer = [](bool b) { return b ? "True" : "False"; };
      Logger_log(log, "Checking if input formula entails output formula\n");
      Logger_log(log, "-- bdd entailed(in, out): %s\n", answer(bdd_entailed(dd, in, out)));
      Logger_log(log, "Checking if output formula entails input formula\n");
      Logger_log(log, "-- bdd entailed(out, in): %s\n", answer(bdd_entailed(dd, out, in)));
      Logger_log(log, "Checking if input bdd = output bdd\n");
      // BDDs of one manager are canonical, so equal sets have equal handles and no traversal is
      // needed.
      Logger_log(log, "-- bdd_in == bdd_out: %s\n", answer(in == out));
    }
    if (enc != nullptr) {
      DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
      if (in != nullptr) bdd_free(dd, in);
      if (out != nullptr) bdd_free(dd, out);
    }
  }
  cores_release_search(self);
  return 2;
}

// ---- Whole extractions -------------------------------------------------------------------

void ExtractCoreLtlSpecOpts_init(ExtractCoreLtlSpecOpts* self) {
  self->pick_policy = 0;
  self->algorithm_type = 2;
  self->rewrite_policy = 1;
  self->indent_increment = 0;
  self->options = 0;
}

// Handles the given property, or every LTL property of the database when prop is null. Returns 1
// on failure and 0 otherwise; a skipped property counts as success.
int Cores_extract_core_ltlspec(MarvoEnv_ptr env, Prop_ptr prop, const ExtractCoreLtlSpecOpts* opts) {
  Cores_CoreExtractor_ptr x = Cores_CoreExtractor_create(env);
  teld::Owned<Cores_CoreExtractor_destroy> destroy(x);
  Cores_CoreExtractor_set_pick_policy(x, opts->pick_policy);
  Cores_CoreExtractor_set_algorithm_type(x, opts->algorithm_type);
  Cores_CoreExtractor_set_rewrite_policy(x, opts->rewrite_policy);
  // An indent of 0 switches the marked printout to its form over several lines; without an
  // increment the single line form stays.
  if (opts->indent_increment > 0) {
    Cores_CoreExtractor_set_indent(x, 0);
    Cores_CoreExtractor_set_indent_increment(x, opts->indent_increment);
  }
  Cores_CoreExtractor_set_options(x, opts->options);
  if (prop != nullptr) return Cores_CoreExtractor_extract_core(x, prop) == 0 ? 1 : 0;

  auto* db = MarvoEnv_get_prop_db(env);
  NodeList_ptr props = PropDbAccessor_get_props_of_type(db, Prop_Ltl);
  int skipped = 0, total = 0, result = 0;
  ListIter it;
  NODE_LIST_FOREACH(props, it) {
    ++total;
    const int r = Cores_CoreExtractor_extract_core(x, PROP(NodeList_get_elem_at(props, it)));
    // Clears the formula and the substitutions before the next property, as
    // Cores_CoreExtractor_extract_core requires. The options set above remain in force.
    Cores_CoreExtractor_reset(x);
    if (r == 0) {
      result = 1;
      // The first failure ends the run, so total then counts the properties tried and not all of
      // them.
      break;
    }
    if (r == 1) ++skipped;
  }
  NodeList_destroy(props);
  if (skipped > 0) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Warning: skipped %d/%d formulas \n", skipped, total);
  }
  return result;
}

// Returns the extracted formula, or Nil both after a failure and for a skipped property; only the
// log message tells these apart. The indent serves as starting column and as increment: 2 begins
// at column 2 and moves in by 2 per level, while a negative value prints on one line.
node_ptr Cores_CoreExtractor_ExtractCore(MarvoEnv_ptr env, Prop_ptr prop, int options, int pick_policy,
                                         int algorithm_type, int rewrite_policy, int indent) {
  Cores_CoreExtractor_ptr x = Cores_CoreExtractor_create(env);
  teld::Owned<Cores_CoreExtractor_destroy> destroy(x);
  Cores_CoreExtractor_set_options(x, options);
  Cores_CoreExtractor_set_pick_policy(x, pick_policy);
  Cores_CoreExtractor_set_algorithm_type(x, algorithm_type);
  Cores_CoreExtractor_set_rewrite_policy(x, rewrite_policy);
  Cores_CoreExtractor_set_indent(x, indent);
  Cores_CoreExtractor_set_indent_increment(x, indent);
  const int r = Cores_CoreExtractor_extract_core(x, prop);
  if (r == 0 || r == 1) {
    Logger_vlog(MarvoEnv_get_logger(env), cores_opts(env), 0,
                r == 0 ? "Some error occurred while extracting core\n" : "The given property has been skipped\n");
    return Nil;
  }
  // The expression is built before the guard destroys the extractor and its tree.
  return Cores_CoreExtractor_get_extracted_formula(x);
}
