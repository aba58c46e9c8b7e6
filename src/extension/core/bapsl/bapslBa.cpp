// The boolean abstraction of a PSL formula, its CPU-time budgets, the
// conversions of prime implicants and the module converters.
#include <climits>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/CpuBudget.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/utils.h"
#include "checker/core/utils/ustring.h"
#include "extension/core/bapsl/BaPslBaPrivate.h"
#include "extension/core/bapsl/bapsl.h"
#include "extension/core/sugar/PslSonf.h"

namespace {

// Nil is answered with false before node_get_type is reached, so callers may pass an operand that
// is absent.
bool is_kind(node_ptr n, int k) { return n != Nil && node_get_type(n) == k; }

// Adds one percent and rounds up, so a positive budget grows by at least one second: 1 gives 200 /
// 100 = 2, 10 gives 1109 / 100 = 11, 200 gives 20299 / 100 = 202. That extra second makes up for
// the deadline being counted from a clock cut to whole seconds.
unsigned stretched(int seconds) {
  const unsigned t = static_cast<unsigned>(seconds);
  return (t * 101U + 99U) / 100U;
}

bool is_identifier(node_ptr n) { return is_kind(n, ARRAY) || is_kind(n, ATOM) || is_kind(n, DOT) || is_kind(n, BIT); }

// The test leans on the numbering of the parser's tokens: whatever lies between EQUAL and GE is
// taken as a relation. A token added inside that range would be abstracted as one too.
bool is_relation(int k) { return (k >= EQUAL && k <= GE) || k == PSL_DOUBLE_EQUAL || k == SETIN; }

// Constants and relations over constants: what needs no atom.
bool is_primitive_const(node_ptr n) {
  // An absent operand does not stop an expression from being constant.
  if (n == Nil) return true;
  const int k = node_get_type(n);
  if (k == FALSE || k == TRUE || k == NUMBER || k == NUMBER_REAL || k == NUMBER_UNSIGNED_WORD ||
      k == NUMBER_SIGNED_WORD) {
    return true;
  }
  // Names are ruled out before the operators are looked at, so x = 2 is not constant while 1 = 2
  // is.
  if (is_identifier(n)) return false;
  if (is_relation(k) || (k >= MOD && k <= DIVIDE)) return is_primitive_const(car(n)) && is_primitive_const(cdr(n));
  // Kinds the test does not name are taken as not constant: they get an
  // atom, which keeps the abstraction sound.
  return false;
}

// These kinds stop the descent of the abstraction: such a subformula becomes one theory atom as a
// whole. Like the relations, PSL_ALWAYS to PSL_W is a range of token numbers and depends on their
// order.
bool is_temporal(int k) {
  return k == OP_NEXT || k == OP_GLOBAL || k == OP_FUTURE || k == UNTIL || k == PSL_SERE_BRACES ||
         k == PSL_SUFFIX_OVERLAP || k == PSL_SUFFIX_NEXT || (k >= PSL_ALWAYS && k <= PSL_W) || k == PSL_SUFFIX_DIAMOND;
}

}  // namespace

// ---------------------------------------------------------------- object

BaPsl_Ba_ptr BaPsl_Ba_create(MarvoEnv_ptr env) {
  BaPsl_Log_entryexit(env, __func__, 0, 0);
  auto self = new BaPsl_Ba_TAG();
  self->env = env;
  self->nm = MarvoEnv_get_node_mgr(env);
  self->symb_table = MarvoEnv_get_symb_table(env);
  // An encoder the environment lacks is kept as nullptr, and the loops that commit or remove
  // layers skip it. The pointers are read here once, so an encoder registered later is not seen by
  // this object.
  self->bool_enc = MarvoEnv_has_value(env, ENV_BOOL_ENCODER) ? MarvoEnv_get_bool_enc(env) : nullptr;
  self->bdd_enc = MarvoEnv_has_value(env, ENV_BDD_ENCODER) ? MarvoEnv_get_bdd_enc(env) : nullptr;
  self->be_enc = MarvoEnv_has_value(env, ENV_BE_ENCODER) ? MarvoEnv_get_value(env, ENV_BE_ENCODER) : nullptr;
  // Without a BDD encoder there is no manager either; the steps that work on BDDs need the encoder
  // to exist before the object is created.
  self->dd = self->bdd_enc != nullptr ? BddEnc_get_dd_manager(self->bdd_enc) : nullptr;
  self->sat_atoms = lsCreate();
  self->theory_atoms = lsCreate();
  BaPsl_Log_entryexit(env, __func__, 1, 0);
  return self;
}

void BaPsl_Ba_destroy(BaPsl_Ba_ptr self) {
  if (self == nullptr) return;
  // Kept aside because the closing log line runs after the object is deleted.
  MarvoEnv_ptr env = self->env;
  BaPsl_Log_entryexit(env, __func__, 0, 0);
  // Without a layer the abstraction was not declared and there is nothing to undo. Otherwise the
  // layer leaves the encoders first, in the reverse order of its commit, and the symbol table
  // last, since the encoders refer to its variables. An encoder is asked first whether it holds
  // the layer, as a commit may have been cut short.
  if (self->ba_layer != nullptr) {
    for (void* enc : {self->be_enc, static_cast<void*>(self->bdd_enc), self->bool_enc}) {
      if (enc != nullptr && BaseEnc_layer_occurs(BASE_ENC(enc), BAPSL_BA_LAYER)) {
        BaseEnc_remove_layer(BASE_ENC(enc), BAPSL_BA_LAYER);
      }
    }
    SymbTable_remove_layer(self->symb_table, self->ba_layer);
  }
  // The lists belong to this object but their elements are nodes of the node manager, hence no
  // function to free them.
  lsDestroy(self->sat_atoms, nullptr);
  lsDestroy(self->theory_atoms, nullptr);
  delete self;
  BaPsl_Log_entryexit(env, __func__, 1, 0);
}

// Stores the property's body negated, matching quantifier 1: a property p without a context
// becomes CONTEXT(Nil, NOT p). A path satisfying the stored formula is then a counterexample to p.
void BaPsl_Ba_set_psl_prop(BaPsl_Ba_ptr self, Prop_ptr property) {
  BaPsl_Log_entryexit(self->env, __func__, 0, 0);
  self->property = property;
  self->path_quantifier = 1;
  node_ptr f = Prop_get_expr(property);
  if (!is_kind(f, CONTEXT)) f = NodeMgr_find_node(self->nm, CONTEXT, Nil, f);
  self->formula = NodeMgr_find_node(self->nm, CONTEXT, car(f), NodeMgr_find_node(self->nm, NOT, cdr(f), Nil));
  BaPsl_Log_entryexit(self->env, __func__, 1, 0);
}

// Switches between the negated and the plain body; the same value again changes nothing. From 1
// the car strips the NOT put there before, and towards 1 a NOT is added. Two values are expected,
// 1 and one other. Call it before the abstraction is generated, because an abstraction already
// built is not renewed.
void BaPsl_Ba_set_path_quantifier(BaPsl_Ba_ptr self, int q) {
  BaPsl_Log_entryexit(self->env, __func__, 0, 0);
  if (q != self->path_quantifier && self->formula != Nil) {
    node_ptr body = cdr(self->formula);
    body = self->path_quantifier == 1 ? car(body) : NodeMgr_find_node(self->nm, NOT, body, Nil);
    self->formula = NodeMgr_find_node(self->nm, CONTEXT, car(self->formula), body);
  }
  self->path_quantifier = q;
  BaPsl_Log_entryexit(self->env, __func__, 1, 0);
}

int BaPsl_Ba_get_path_quantifier(BaPsl_Ba_ptr self) { return self->path_quantifier; }
node_ptr BaPsl_Ba_get_formula(BaPsl_Ba_ptr self) { return self->formula; }

// ---------------------------------------------------------------- abstraction

namespace {

node_ptr replace_with_atom(BaPsl_Ba_ptr self, node_ptr e, bool theory) {
  // Nodes made by NodeMgr_find_node are shared, so equal subformulas are one pointer and get one
  // atom. That keeps propositional links visible: p & !p becomes A & !A, which is false without a
  // search.
  auto known = self->expr_atom.find(e);
  if (known != self->expr_atom.end()) return known->second;
  char name[64];
  std::snprintf(name, sizeof name, "%s%s%05u", "__BAPSL_BA__", theory ? "THEORY" : "SAT",
                static_cast<unsigned>(self->atom_counter));
  // Names the model holds already are passed over: the atom must be a
  // variable of its own.
  node_ptr atom = sym_intern(self->env, name);
  while (SymbTable_is_symbol_declared(self->symb_table, CompileFlatten_concat_contexts(self->env, Nil, atom)) ||
         SymbTable_is_symbol_declared(self->symb_table, atom)) {
    ++self->atom_counter;
    std::snprintf(name, sizeof name, "%s%s%05u", "__BAPSL_BA__", theory ? "THEORY" : "SAT",
                  static_cast<unsigned>(self->atom_counter));
    atom = sym_intern(self->env, name);
  }
  // Both sorts of atom draw on this one counter, so a THEORY atom numbered 00001 may be followed
  // by a SAT atom numbered 00002.
  ++self->atom_counter;
  lsNewEnd(theory ? self->theory_atoms : self->sat_atoms, atom, nullptr);
  // The two maps are filled together and stay inverse to each other; the implicant conversions
  // look up the concrete formula by this bare atom, without its context.
  self->atom_expr[atom] = e;
  self->expr_atom[e] = atom;
  return atom;
}

// Rebuilds the boolean skeleton and puts atoms in place of what lies below it. (a & G b) -> c = 1
// turns into (SAT00000 & THEORY00001) -> SAT00002 when the counter starts at 0 and no name is
// taken: a and c = 1 are SAT atoms, G b is a theory atom.
node_ptr abstract(BaPsl_Ba_ptr self, node_ptr n) {
  if (n == Nil) return n;
  const int k = node_get_type(n);
  if (k == FALSE || k == TRUE || is_identifier(n) || is_relation(k)) {
    // Constants stay as they are, which lets the BDD of the abstraction simplify with them.
    return is_primitive_const(n) ? n : replace_with_atom(self, n, false);
  }
  if (is_temporal(k)) return replace_with_atom(self, n, true);
  switch (k) {
    case NOT:
    case PSL_TILDE:
      return NodeMgr_find_node(self->nm, k, abstract(self, car(n)), cdr(n));
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case AND:
    case PSL_OR:
    case PSL_CARET: {
      // The left side is abstracted in a statement of its own: C++ leaves the order of evaluating
      // arguments open, and the atoms' numbers would depend on it.
      node_ptr l = abstract(self, car(n));
      return NodeMgr_find_node(self->nm, k, l, abstract(self, cdr(n)));
    }
    default: {
      char* text = sprint_node(MarvoEnv_get_wff_printer(self->env), n);
      // The text is copied so that the printed buffer can be freed before the error is raised; no
      // statement follows that call to free it or to return a value.
      std::string t = text != nullptr ? text : "";
      MMfree(text);
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(self->env),
                              "bapsl_generate_ba_recur: encountered unexpected expr\n%s\n", t.c_str());
    }
  }
}

void log_atoms(BaPsl_Ba_ptr self, lsList atoms) {
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(self->env);
  for (node_ptr a : bapsl_items(atoms)) {
    char* x = sprint_node(printer, a);
    char* y = sprint_node(printer, self->atom_expr.at(a));
    BaPsl_Log(self->env, 1, "%s := %s\n", x, y);
    MMfree(x);
    MMfree(y);
  }
}

}  // namespace

void BaPsl_Ba_generate_ba(BaPsl_Ba_ptr self) {
  MarvoEnv_ptr env = self->env;
  BaPsl_Log_entryexit(env, __func__, 0, 0);
  // The atoms, the maps and the layer belong to a single abstraction, so a second build on the
  // same object is refused.
  if (self->ba_layer != nullptr) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "%s", "BaPsl_Ba_generate_ba: the abstraction is built already");
  }
  // The layer's name is fixed: a second check with its abstraction alive
  // would share it.
  if (SymbTable_has_layer(self->symb_table, BAPSL_BA_LAYER)) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "%s",
                    "BaPsl_Ba_generate_ba: another check by boolean abstraction is in progress");
  }
  node_ptr ctx = car(self->formula);
  // The formula is abstracted before the layer exists. An unexpected operator therefore raises its
  // error with no layer left in the symbol table, and the search for unused names does not meet
  // this check's own variables.
  self->ba_formula = NodeMgr_find_node(self->nm, CONTEXT, ctx, abstract(self, cdr(self->formula)));
  self->ba_layer = SymbTable_create_layer(self->symb_table, BAPSL_BA_LAYER, SYMB_LAYER_POS_BOTTOM);
  for (lsList atoms : {self->sat_atoms, self->theory_atoms}) {
    for (node_ptr a : bapsl_items(atoms)) {
      // The atoms are declared under the formula's context, while the lists and pairs keep them
      // bare. Code that turns an atom into a BDD or a literal must add the same context, or it
      // names another variable.
      SymbLayer_declare_state_var(self->ba_layer, CompileFlatten_concat_contexts(env, ctx, a),
                                  SymbType_create(env, TAG_BOOLEAN, Nil));
    }
  }
  for (void* enc : {self->bool_enc, static_cast<void*>(self->bdd_enc), self->be_enc}) {
    // The boolean encoder comes first, ahead of the BDD and BE encoders, which work on the boolean
    // variables it provides.
    if (enc != nullptr) BaseEnc_commit_layer(BASE_ENC(enc), BAPSL_BA_LAYER);
  }
  // The formulas are turned into text under this test, so a quiet run does not pay for printing
  // large trees.
  if (get_verbose_level(OptsHandler_get_instance(env)) >= 1) {
    MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
    char* f = sprint_node(printer, self->formula);
    char* a = sprint_node(printer, self->ba_formula);
    BaPsl_Log(env, 1, "\n\nThe formula:\n\n%s\n\nhas been abstracted to:\n\n%s\n\n\n", f, a);
    MMfree(f);
    MMfree(a);
    BaPsl_Log(env, 1, "The correspondence between ba variables and subformulas is as follows:\n\n");
    log_atoms(self, self->sat_atoms);
    log_atoms(self, self->theory_atoms);
    BaPsl_Log(env, 1, "\n\n");
    BaPsl_Log(env, 1, "There are %d ba SAT variables.\n\n", lsLength(self->sat_atoms));
    BaPsl_Log(env, 1, "There are %d ba theory variables.\n\n", lsLength(self->theory_atoms));
    BaPsl_Log(env, 1, "\n");
  }
  BaPsl_Log_entryexit(env, __func__, 1, 0);
}

node_ptr BaPsl_Ba_get_ba_formula(BaPsl_Ba_ptr self) { return self->ba_formula; }
lsList BaPsl_Ba_get_ba_sat_atoms(BaPsl_Ba_ptr self) { return self->sat_atoms; }
lsList BaPsl_Ba_get_ba_theory_atoms(BaPsl_Ba_ptr self) { return self->theory_atoms; }
// Expects the bare atom, as held in the atom lists; an unknown one gives Nil.
node_ptr BaPsl_Ba_atom_expr(BaPsl_Ba_ptr self, node_ptr atom) {
  auto it = self->atom_expr.find(atom);
  return it == self->atom_expr.end() ? Nil : it->second;
}
node_ptr BaPsl_Ba_expr_atom(BaPsl_Ba_ptr self, node_ptr expr) {
  auto it = self->expr_atom.find(expr);
  return it == self->expr_atom.end() ? Nil : it->second;
}

// ---------------------------------------------------------------- budgets

void BaPsl_Ba_set_construction_timeout(BaPsl_Ba_ptr self, int seconds) {
  // Zero and negative seconds both mean no budget.
  self->construction_timeout = seconds > 0 ? stretched(seconds) : 0;
}
void BaPsl_Ba_set_search_timeout(BaPsl_Ba_ptr self, int seconds) {
  self->search_timeout = seconds > 0 ? stretched(seconds) : 0;
}
void BaPsl_Ba_set_timeouts(BaPsl_Ba_ptr self, int construction, int search) {
  BaPsl_Ba_set_construction_timeout(self, construction);
  BaPsl_Ba_set_search_timeout(self, search);
}
unsigned BaPsl_Ba_get_construction_timeout(BaPsl_Ba_ptr self) { return self->construction_timeout; }
unsigned BaPsl_Ba_get_search_timeout(BaPsl_Ba_ptr self) { return self->search_timeout; }

void BaPsl_Ba_activate_construction_timeout(BaPsl_Ba_ptr self) {
  if (self->construction_timeout == 0) return;
  // The clock is cut to whole seconds. With 12.7 seconds used and a budget of 10 stretched to 11,
  // the deadline is 12 + 11 = 23, which leaves 10.3 seconds: not less than was asked for.
  const double now = static_cast<double>(static_cast<long>(cpu_user_seconds()));
  self->deadline = now + self->construction_timeout;
  self->timer_start = now;
}
void BaPsl_Ba_activate_search_timeout(BaPsl_Ba_ptr self) {
  // A search without a budget runs without the construction's.
  self->deadline = -1;
  if (self->search_timeout == 0) return;
  self->deadline = static_cast<double>(static_cast<long>(cpu_user_seconds())) + self->search_timeout;
}
void BaPsl_Ba_reset_timeout(BaPsl_Ba_ptr self) { self->deadline = -1; }
// A negative deadline stands for no budget, so it has to be ruled out before the comparison, which
// would otherwise hold at once.
bool BaPsl_Ba_timed_out(BaPsl_Ba_ptr self) { return self->deadline >= 0 && cpu_user_seconds() > self->deadline; }

double bapsl_budget_left(BaPsl_Ba_ptr ba) {
  if (ba->deadline < 0) return -1;
  // A budget used up already fires at once.
  const double left = ba->deadline - cpu_user_seconds();
  // An overdue budget must not come out negative, since -1 tells the caller that there is no
  // budget: a deadline passed by 1 second gives 0.
  return left < 0 ? 0 : left;
}
void BaPsl_Ba_reset_timer(BaPsl_Ba_ptr self) { self->timer_start = cpu_user_seconds(); }
double BaPsl_Ba_get_elapsed_time(BaPsl_Ba_ptr self) { return cpu_user_seconds() - self->timer_start; }

// ---------------------------------------------------------------- implicants

node_ptr bapsl_ba_convert_pi_bdd_to_listpairs(BaPsl_Ba_ptr self, bdd_handle cube) {
  BaPsl_Log_entryexit(self->env, __func__, 0, 1);
  DDMgr_ptr dd = self->dd;
  node_ptr ctx = car(self->formula);
  // Pairs are put in front, so the list runs backwards: theory atoms before SAT atoms, the latest
  // first. With atoms SAT00000, THEORY00001 and SAT00002, the cube SAT00000 & !THEORY00001 yields
  // THEORY00001:0, SAT00000:1.
  node_ptr out = Nil;
  for (lsList atoms : {self->sat_atoms, self->theory_atoms}) {
    for (node_ptr a : bapsl_items(atoms)) {
      bdd_handle v = BddEnc_expr_to_bdd(self->bdd_enc, CompileFlatten_concat_contexts(self->env, ctx, a), Nil);
      bdd_handle nv = bdd_not(dd, v);
      // In a cube a variable is fixed exactly when one of its values
      // contradicts the cube.
      const bool is_true = bdd_entailed(dd, cube, v);
      const bool is_false = bdd_entailed(dd, cube, nv);
      bdd_free(dd, v);
      bdd_free(dd, nv);
      // An atom the cube leaves open gets no pair; the constant true cube gives Nil.
      if (!is_true && !is_false) continue;
      node_ptr pair = NodeMgr_find_node(self->nm, COLON, a,
                                        NodeMgr_find_node(self->nm, NUMBER, NODE_FROM_INT(is_true ? 1 : 0), Nil));
      out = NodeMgr_cons(self->nm, pair, out);
    }
  }
  BaPsl_Log_entryexit(self->env, __func__, 1, 1);
  return out;
}

node_ptr bapsl_ba_convert_pi_listpairs_to_pslnode(BaPsl_Ba_ptr self, node_ptr pairs, bool implication) {
  BaPsl_Log_entryexit(self->env, __func__, 0, 1);
  NodeMgr_ptr nm = self->nm;
  // Builds one conjunction from the pairs. For THEORY00001:0, SAT00000:1, standing for G b and a,
  // the plain form is a & !G b. The implication form is (SAT00000 -> a) & (!THEORY00001 -> !G b),
  // which binds a subformula only where its atom has the value of the pair.
  node_ptr r = Nil;
  for (node_ptr l = pairs; l != Nil; l = cdr(l)) {
    node_ptr pair = car(l);
    if (!is_kind(pair, COLON)) continue;
    node_ptr atom = car(pair);
    const bool value = node_get_int(cdr(pair)) != 0;
    // at() throws for an atom this object did not make, so pairs must come from the same
    // abstraction.
    node_ptr e = self->atom_expr.at(atom);
    if (!value) e = NodeMgr_find_node(nm, NOT, e, Nil);
    node_ptr lit = e;
    if (implication) {
      node_ptr a = value ? atom : NodeMgr_find_node(nm, NOT, atom, Nil);
      lit = NodeMgr_find_node(nm, IMPLIES, a, e);
    }
    r = r == Nil ? lit : NodeMgr_find_node(nm, AND, lit, r);
  }
  // No pairs means no constraint, hence TRUE rather than Nil, which the callers could not take
  // apart.
  if (r == Nil) r = NodeMgr_find_node(nm, TRUE, Nil, Nil);
  BaPsl_Log_entryexit(self->env, __func__, 1, 1);
  return NodeMgr_find_node(nm, CONTEXT, car(self->formula), r);
}

// Collects the variables a formula mentions, in their full names; the caller releases the set.
// Names that are not variables, such as defines, contribute nothing.
Set_t bapsl_ba_get_vars_pi(BaPsl_Ba_ptr self, node_ptr n) {
  if (n == Nil || is_kind(n, NUMBER)) return Set_MakeEmpty();
  if (is_identifier(n)) {
    // A DOT with a left side is taken as already qualified. A DOT with Nil on the left has its
    // right side resolved in the formula's context, like a bare name.
    node_ptr name = is_kind(n, DOT) && car(n) != Nil
                        ? n
                        : CompileFlatten_concat_contexts(self->env, car(self->formula), is_kind(n, DOT) ? cdr(n) : n);
    return SymbTable_is_symbol_var(self->symb_table, name) ? Set_MakeSingleton(name) : Set_MakeEmpty();
  }
  if (psl_node_is_leaf(n)) return Set_MakeEmpty();
  Set_t r = bapsl_ba_get_vars_pi(self, cdr(n));
  Set_t l = bapsl_ba_get_vars_pi(self, car(n));
  Set_t u = Set_Union(r, l);
  Set_ReleaseSet(l);
  return u;
}

namespace {

// The mode decides what a node met again adds: nothing in mode 0, one in mode 1, its full size in
// mode 2. For AND(x, x) with x = NOT y the results are 3, 4 and 5.
int count_nodes(node_ptr n, int mode, std::map<node_ptr, int>& seen) {
  if (n == Nil) return 0;
  auto it = seen.find(n);
  if (it != seen.end()) return mode == 1 ? 1 : mode == 0 ? 0 : it->second;
  int c = 1;
  // Here the children are not followed, because the fields of such a node can hold a string or an
  // integer instead of nodes.
  if (!is_kind(n, ATOM) && !is_kind(n, NUMBER) && !psl_node_is_leaf(n)) {
    c += count_nodes(car(n), mode, seen);
    c += count_nodes(cdr(n), mode, seen);
  }
  seen[n] = c;
  return c;
}

}  // namespace

int bapsl_node_count(MarvoEnv_ptr env, node_ptr n, int mode) {
  (void)env;
  if (mode < 0 || mode > 2) error_unreachable_code();
  std::map<node_ptr, int> seen;
  return count_nodes(n, mode, seen);
}

const std::vector<node_ptr>& BaPsl_Ba_get_ba_prime_implicants(BaPsl_Ba_ptr self) { return self->ba_pis; }
const std::vector<node_ptr>& BaPsl_Ba_get_psl_prime_implicants(BaPsl_Ba_ptr self) { return self->psl_pis; }
const std::vector<std::pair<int, int>>& BaPsl_Ba_get_searches(BaPsl_Ba_ptr self) { return self->searches; }

void BaPsl_Ba_print_stat(BaPsl_Ba_ptr self) {
  BaPsl_Log_entryexit(self->env, __func__, 0, 0);
  BaPsl_Ba_Stat& s = self->stat;
  // A count of -1 marks figures not worked out yet; later calls print the stored ones. The vectors
  // hold an entry per examination, so an implicant tried in two rounds counts twice. With no
  // entries the minima stay INT_MAX and the maxima -1.
  if (s.count == -1) {
    s.count = static_cast<long>(self->ba_pis.size());
    long lits = 0, weight = 0;
    for (node_ptr pi : self->ba_pis) {
      int n = 0;
      for (node_ptr l = pi; l != Nil; l = cdr(l)) ++n;
      lits += n;
      s.min_lits = std::min(s.min_lits, n);
      s.max_lits = std::max(s.max_lits, n);
    }
    for (node_ptr pi : self->psl_pis) {
      // Mode 1: a repeated subformula weighs one node, as a reference to the first.
      const int w = bapsl_node_count(self->env, pi, 1);
      weight += w;
      s.min_weight = std::min(s.min_weight, w);
      s.max_weight = std::max(s.max_weight, w);
    }
    // With no implicant the averages stay 0.
    if (s.count > 0) {
      s.avg_lits = static_cast<float>(lits) / static_cast<float>(s.count);
      s.avg_weight = static_cast<float>(weight) / static_cast<float>(s.count);
    }
  }
  // Formatted here: the stream's printer takes no "%lf".
  char text[512];
  std::snprintf(text, sizeof text,
                "Number of prime implicants:\t\t\t\t%ld\n"
                "Minimal number of literals in a prime implicant:\t%d\n"
                "Average number of literals in a prime implicant:\t%lf\n"
                "Maximal number of literals in a prime implicant:\t%d\n"
                "Minimal weight (nodes) in a prime implicant:\t\t%d\n"
                "Average weight (nodes) in a prime implicant:\t\t%lf\n"
                "Maximal weight (nodes) in a prime implicant:\t\t%d\n",
                s.count, s.min_lits, static_cast<double>(s.avg_lits), s.max_lits, s.min_weight,
                static_cast<double>(s.avg_weight), s.max_weight);
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(self->env), "%s", text);
  BaPsl_Log_entryexit(self->env, __func__, 1, 0);
}

// ---------------------------------------------------------------- converters

node_ptr bapsl_sugar_psl2duz(MarvoEnv_ptr env, int kind, bool addon, unsigned number, node_ptr formula) {
  BaPsl_Log_entryexit(env, __func__, 0, 1);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  // The module goes through a file made by mkstemp (mode 0600), removed
  // again on every way out: no other user can slip a file in its place.
  UtilsTempFile tmp(nullptr, "psl2duzXXXXXX");
  if (!tmp.ok()) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "%s", "Unable to create a temporary file for the PSL module");
  }
  int refused = 0;
  {
    // The writers print on the output stream: it is the file meanwhile,
    // and the caller's again however the writer ends.
    // Detached, not closed: setting a stream closes the one it replaces.
    StreamMgr_flush_streams(streams);
    std::FILE* saved = StreamMgr_reset_output_stream(streams);
    struct Restore {
      StreamMgr_ptr s;
      std::FILE* f;
      ~Restore() {
        // What the writer printed must reach the temporary file before the stream is swapped. The
        // file is then detached, not replaced, so that it stays open for its owner.
        StreamMgr_flush_streams(s);
        StreamMgr_reset_output_stream(s);
        StreamMgr_set_output_stream(s, f);
      }
    } restore{streams, saved};
    StreamMgr_set_output_stream(streams, tmp.file());
    // The name must be the one the caller later instantiates: number 7 gives ltl_spec_7.
    StreamMgr_print_output(streams, "MODULE %s%d\n", "ltl_spec_", static_cast<int>(number));
    BaseEnc_ptr bool_enc = BASE_ENC(MarvoEnv_get_bool_enc(env));
    // The kinds follow the table of translators in the checking code. Kind 0 has a single writer,
    // so addon makes no difference to it; kinds 1 and 2 differ in the last flag alone.
    switch (kind) {
      case 0:
        refused = psl_print_SONF(env, formula, 0, 0, 0, 1, 0, 0);
        break;
      case 1:
        refused = addon ? psl_print_SONF_automata_addon(env, formula, 0, 0, 0, 0, 1, 1)
                        : psl_print_SONF(env, formula, 0, 0, 0, 0, 1, 1);
        break;
      case 2:
        refused = addon ? psl_print_SONF_automata_addon(env, formula, 0, 0, 0, 0, 1, 0)
                        : psl_print_SONF(env, formula, 0, 0, 0, 0, 1, 0);
        break;
      default:
        refused = addon ? psl_print_SONF_DATE_automata_addon(bool_enc, formula, 0, 0, 0, 0)
                        : psl_print_SONF_DATE(env, formula, 0, 0, 0, 0);
        break;
    }
  }
  tmp.flush();
  // A refusal is reported here, after the block, when the caller's output stream is back in place.
  if (refused != 0) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "%s", "The PSL formula cannot be written as a module");
  }
  if (Parser_ReadDUZFromFile(env, tmp.name()) != 0) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "%s", "The module written for the PSL formula does not parse");
  }
  node_ptr tree = Parser_get_parsed_tree();
  BaPsl_Log_entryexit(env, __func__, 1, 1);
  // The parser returns a list of modules; the file held one, so its head is the tableau module.
  return tree != Nil ? car(tree) : Nil;
}
