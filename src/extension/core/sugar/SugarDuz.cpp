// The (L,R) breakpoint encoding of Sugar automata, its printers and module
// tree, and the helpers of the memoised automata lists.
#include "extension/core/sugar/SugarDuz.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/parser/psl/psl_parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "extension/core/sugar/PslSprint.h"
#include "extension/core/sugar/SugarScc.h"
#include "extension/core/sugar/sugar_private.h"

namespace {

// The encoding and module numbers: process-wide and only growing, so that
// the names of two encodings of one run never meet.
std::atomic<unsigned> automata_counter{0};
// Numbers the modules of Sugar_Automaton_DUZGetLTLModule and is raised before use, so the first is
// norm_psl_spec_1. It runs apart from automata_counter: a module's number need not match the
// number inside its state variables.
std::atomic<unsigned> psl_counter{0};

std::vector<SugarNode*> nodes_of(lsList list) { return sugar_items<SugarNode>(list); }
std::vector<SugarEdge*> edges_of(lsList list) { return sugar_items<SugarEdge>(list); }

// Gives qL_3_7 for prefix qL, encoding 3 and state 7. listofstates_makeAND builds the same shape
// from its own head string, so the two must change together or T would speak of variables that L
// does not list.
std::string state_name(const char* prefix, unsigned k, int n) {
  return std::string(prefix) + "_" + std::to_string(k) + "_" + std::to_string(n);
}
std::string rempty_name(unsigned k) { return "__Rempty__" + std::to_string(k); }

class Builder {
 public:
  explicit Builder(MarvoEnv_ptr env) : nm_(MarvoEnv_get_node_mgr(env)) {}
  node_ptr mk(int kind, node_ptr l, node_ptr r = Nil) const { return NodeMgr_find_node(nm_, kind, l, r); }
  node_ptr t() const { return mk(TRUE, Nil); }
  // Left-nested: the first alone, then kind(previous, next).
  node_ptr join(int kind, node_ptr acc, node_ptr x) const { return acc == Nil ? x : mk(kind, acc, x); }
  node_ptr cons(node_ptr x, node_ptr list) const { return NodeMgr_cons(nm_, x, list); }

 private:
  NodeMgr_ptr nm_;
};

}  // namespace

// ---------------------------------------------------------------- the record

Sugar_Automaton_DUZ_ptr Sugar_Automaton_DUZCreate(MarvoEnv_ptr env) {
  (void)env;
  // The empty braces value-initialise the record. The encoders grow its lists and formulas from
  // Nil, and Nil is also how the printers tell a part that was never set.
  auto self = new Sugar_Automaton_DUZ{};
  self->symbols = NodeList_create();
  return self;
}

// Releases the symbols list and the cells of L, R, LR and, for the breakpoint encoding, F. The
// formulas I, T, TLR and Rempty are not released here. env must be the one the record was built
// with, because the cells go back to its node manager. A null record is ignored.
void Sugar_Automaton_DUZFree(MarvoEnv_ptr env, Sugar_Automaton_DUZ_ptr self) {
  if (self == nullptr) return;
  NodeMgr_ptr nm = MarvoEnv_get_node_mgr(env);
  NodeList_destroy(self->symbols);
  free_list(nm, self->L);
  free_list(nm, self->R);
  free_list(nm, self->LR);
  // The choice encoding's F is a formula, not a list of its own.
  if (!self->choice_encoding) free_list(nm, self->F);
  delete self;
}

// The accessors hand out the record's own fields, not copies, so the lists among them last only
// until Sugar_Automaton_DUZFree. What F and R hold depends on the encoder: lists of variables from
// duz_encode, but a conjunction in F and VAR declarations in R from Sugar_AutomatonGetSMVD.
NodeList_ptr Sugar_Automaton_DUZ_GetSymbols(Sugar_Automaton_DUZ_ptr self) { return self->symbols; }
node_ptr Sugar_Automaton_DUZ_GetL(Sugar_Automaton_DUZ_ptr self) { return self->L; }
node_ptr Sugar_Automaton_DUZ_GetR(Sugar_Automaton_DUZ_ptr self) { return self->R; }
node_ptr Sugar_Automaton_DUZ_GetI(Sugar_Automaton_DUZ_ptr self) { return self->I; }
node_ptr Sugar_Automaton_DUZ_GetF(Sugar_Automaton_DUZ_ptr self) { return self->F; }
node_ptr Sugar_Automaton_DUZ_GetRempty(Sugar_Automaton_DUZ_ptr self) { return self->Rempty; }
node_ptr Sugar_Automaton_DUZ_GetRempty_symbol(Sugar_Automaton_DUZ_ptr self) { return self->Rempty_symbol; }
node_ptr Sugar_Automaton_DUZ_GetT(Sugar_Automaton_DUZ_ptr self) { return self->T; }
node_ptr Sugar_Automaton_DUZ_GetTLR(Sugar_Automaton_DUZ_ptr self) { return self->TLR; }

// ---------------------------------------------------------------- helpers

bool sugar_name_is_declared(SymbTable_ptr st, node_ptr atom) {
  NodeMgr_ptr nm = MarvoEnv_get_node_mgr(SymbTable_get_environment(st));
  // A name counts as declared when the table knows it either bare or under a DOT with an empty
  // context, so both forms are looked up.
  return SymbTable_is_symbol_declared(st, atom) ||
         SymbTable_is_symbol_declared(st, NodeMgr_find_node(nm, DOT, Nil, atom));
}

// Only joins prefix and number, as qL_3_ and 7 to qL_3_7, or qL and 7 to qL7. Whether the name is
// free in the model is for the caller to check.
node_ptr build_statevariable(MarvoEnv_ptr env, int number, const char* prefix) {
  return sym_intern(env, (std::string(prefix) + std::to_string(number)).c_str());
}

// States 1, 2 and 3 give (qL_k_1 & qL_k_2) & qL_k_3, about the current step: the caller adds the
// NEXT. An empty list gives Nil, which the caller must turn into TRUE.
node_ptr listofstates_makeAND(MarvoEnv_ptr env, lsList states, const char* prefix, unsigned k) {
  Builder b(env);
  const std::string head = std::string(prefix) + "_" + std::to_string(k) + "_";
  node_ptr out = Nil;
  for (SugarNode* q : nodes_of(states)) out = b.join(AND, out, build_statevariable(env, q->id, head.c_str()));
  return out;
}

// Says where a debt goes when an edge is taken. A destination in the accepting list only has to be
// reached (next qL), any other one inherits the debt (next qR). Unlike listofstates_makeAND it
// wraps each variable in NEXT itself and gives TRUE for no destinations. duz_encode passes its
// released list here, which can be larger than the set of accepting states.
node_ptr listofstates_makeAND_R(MarvoEnv_ptr env, lsList states, lsList accepting, unsigned k) {
  Builder b(env);
  node_ptr out = Nil;
  for (SugarNode* q : nodes_of(states)) {
    const char* prefix = lsElementOf(accepting, q) ? "qL" : "qR";
    out = b.join(AND, out, b.mk(NEXT, sym_intern(env, state_name(prefix, k, q->id).c_str())));
  }
  return out == Nil ? b.t() : out;
}

// Compares pointers, not contents, and takes linear time. The loop has no early exit because the
// list macro finishes its generator only when the items run out; a break would need an lsFinish of
// its own.
int lsElementOf(lsList list, void* element) {
  lsGen gen;
  lsGeneric data;
  int found = 0;
  lsForEachItem(list, gen, data) {
    if (data == element) found = 1;
  }
  return found;
}

// The set belongs to the caller, which releases it after use as duz_encode does.
Set_t extract_atoms(SymbTable_ptr st, node_ptr formula) { return Formula_GetDependencies(st, formula, Nil); }

// The parser wants a terminated statement, hence the added semicolon. Text that does not parse
// gives Nil, so callers must test the result.
node_ptr psl_get_formula_from_string(MarvoEnv_ptr env, const char* text) {
  node_ptr tree = Nil;
  // Parsed from memory: no file, nothing another process could replace.
  if (PslParser_read_string(env, (std::string(text) + ";").c_str(), &tree) != 0) return Nil;
  return tree;
}

// Builds the conjunction of the label's literals, left-nested: (a, 0) and (b, 1) become a & !b. A
// null name stands for TRUE, or FALSE when negated. A label without literals gives Nil, not TRUE.
node_ptr get_formula_from_label(MarvoEnv_ptr env, array_t* label) {
  Builder b(env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  node_ptr out = Nil;
  for (int i = 0; i < array_n(label); ++i) {
    auto lit = array_fetch(SugarLiteral*, label, i);
    node_ptr f = Nil;
    if (lit->name == nullptr) {
      f = b.mk(lit->negated ? FALSE : TRUE, Nil);
    } else {
      // A name stands for the boolean expression it prints; one that reads
      // back as something else would put another formula on the edge.
      node_ptr tree = psl_get_formula_from_string(env, lit->name);
      // The printed text is allocated for this call and must go back through MMfree, so the
      // comparison is made before it is freed. If the name did not parse, again stays null and the
      // name is reported as well.
      char* again = tree != Nil ? psl_node_sprint_expr(env, tree) : nullptr;
      const bool same = again != nullptr && std::string(again) == lit->name;
      if (again != nullptr) MMfree(again);
      if (!same) ErrorMgr_rpterr(errors, "label literal \"%s\" does not read back as itself", lit->name);
      f = PslNode_pslltl2ltl(env, tree, PSL2SMV);
      // The negation goes around the whole converted formula, so a negated name such as a | b
      // becomes !(a | b).
      if (lit->negated) f = b.mk(NOT, f);
    }
    out = b.join(AND, out, f);
  }
  return out;
}

// Returns the set of all subsets, the empty one stored as a null member. Each round leaves out one
// member and recurses on the rest; the full set is added last. For {a, b} the rounds give {a},
// then {b}, and the copy of {a, b} completes the result.
Set_t make_powerset(Set_t set) {
  Set_t out = Set_AddMember(Set_MakeEmpty(), nullptr);
  const int n = Set_GiveCardinality(set);
  if (n == 0) return out;
  if (n == 1) return Set_AddMember(out, Set_Copy(set));
  std::vector<Set_Element_t> members;
  Set_Iterator_t it;
  SET_FOREACH(set, it) members.push_back(Set_GetMember(set, it));
  for (int i = n - 1; i >= 0; --i) {
    Set_t rest = Set_MakeEmpty();
    for (int j = 0; j < n; ++j) {
      if (j != i) rest = Set_AddMember(rest, members[static_cast<size_t>(j)]);
    }
    Set_t sub = make_powerset(rest);
    Set_Iterator_t s;
    SET_FOREACH(sub, s) {
      auto m = static_cast<Set_t>(Set_GetMember(sub, s));
      // The empty member is there already; every other one is a new set.
      if (m != nullptr) out = Set_AddMember(out, m);
    }
    // Only the container goes: its member sets now belong to out and must outlive it.
    Set_ReleaseSet(sub);
    Set_ReleaseSet(rest);
  }
  return Set_AddMember(out, Set_Copy(set));
}

// ---------------------------------------------------------------- the encoding

unsigned Sugar_AutomatonDUZ_last_number() { return automata_counter.load(); }

// Draws numbers until one gives names that the model does not declare, testing the two helper
// names and the qL and qR names of every state. If the model declares qL_4_0 and the automaton has
// a state 0, number 4 is dropped for good and 5 is tried. The __counter__ name is tested even when
// the encoding will not use it.
unsigned sugar_duz_next_number(SymbTable_ptr st, SugarAutomaton* automaton) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  const std::vector<SugarNode*> states = nodes_of(automaton->nodes);
  for (;;) {
    // One atomic step both raises the counter and reads it, so two callers cannot draw the same
    // number.
    const unsigned k = ++automata_counter;
    bool clash = sugar_name_is_declared(st, sym_intern(env, rempty_name(k).c_str())) ||
                 sugar_name_is_declared(st, sym_intern(env, ("__counter__" + std::to_string(k)).c_str()));
    for (size_t i = 0; i < states.size() && !clash; ++i) {
      clash = sugar_name_is_declared(st, sym_intern(env, state_name("qL", k, states[i]->id).c_str())) ||
              sugar_name_is_declared(st, sym_intern(env, state_name("qR", k, states[i]->id).c_str()));
    }
    if (!clash) return k;
  }
}

namespace {

// The (L,R) encoding of a; opt consults the automaton's components
// (Sugar_AutomatonGetDUZ_opt).
Sugar_Automaton_DUZ_ptr duz_encode(SymbTable_ptr st, SugarAutomaton* a, int mode, bool opt) {
  if (a == nullptr) return nullptr;
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  Builder b(env);
  const unsigned k = sugar_duz_next_number(st, a);
  // qL of a state says that the run must be in it now; several can hold at once, since an edge may
  // have several destinations. qR says that the state still owes a visit to a released state since
  // the last breakpoint. A breakpoint is a step where no qR holds.
  auto L = [&](SugarNode* q) { return sym_intern(env, state_name("qL", k, q->id).c_str()); };
  auto R = [&](SugarNode* q) { return sym_intern(env, state_name("qR", k, q->id).c_str()); };
  const std::vector<SugarNode*> states = nodes_of(a->nodes);

  // The label formulas, once per edge.
  Set_t atoms = Set_MakeEmpty();
  // This pass only gathers the atoms; T and the debt relation build the label formulas again. It
  // also means that a label which does not read back is reported before the record exists.
  for (SugarNode* q : states) {
    for (SugarEdge* e : edges_of(q->outgoing)) {
      node_ptr f = get_formula_from_label(env, e->label);
      if (f == Nil) continue;
      Set_t deps = extract_atoms(st, f);
      atoms = Set_Union(atoms, deps);
      Set_ReleaseSet(deps);
    }
  }
  Sugar_Automaton_DUZ_ptr self = Sugar_Automaton_DUZCreate(env);
  NodeList_ptr members = Set_Set2List(atoms);
  ListIter it;
  // The members are copied into the record's own list because the set they come from is released
  // next.
  NODE_LIST_FOREACH(members, it) NodeList_append(self->symbols, NodeList_get_elem_at(members, it));
  Set_ReleaseSet(atoms);

  lsList accepting = lsCreate();
  for (int i = 0; i < array_n(a->accepting); ++i) {
    auto q = array_fetch(SugarNode*, a->accepting, i);
    // Each cons goes to the front, so accepting states 1 and 2 give the list (qL_k_2 qL_k_1). L, R
    // and LR come out reversed in the same way.
    self->F = b.cons(L(q), self->F);
    lsNewEnd(accepting, q, nullptr);
  }
  self->Rempty_symbol = sym_intern(env, rempty_name(k).c_str());
  // The states that owe nothing: the accepting ones and, in the optimised
  // encoding, the non-accepting one-state components without a self-loop
  // (a branch of a run passes through such a state at most once, so
  // counting it as accepting leaves the accepted words unchanged). The
  // non-accepting one-state components with a self-loop keep their R
  // variables: without them a run could stay there forever.
  lsList released = lsCreate();
  for (int i = 0; i < array_n(a->accepting); ++i) lsNewEnd(released, array_fetch(SugarNode*, a->accepting, i), nullptr);
  node_ptr counters = Nil;
  if (opt) {
    self->counter_symbol = sym_intern(env, ("__counter__" + std::to_string(k)).c_str());
    SugarSccClasses* classes = SugarAutomatonFindSCCs(a);
    for (SugarNode* q : states) {
      // Accepting states are in released already; skipping them keeps the list free of duplicates
      // and keeps them out of the counters.
      if (lsElementOf(accepting, q)) continue;
      if (lsElementOf(classes->singles, q)) lsNewEnd(released, q, nullptr);
      if (lsElementOf(classes->self_loops, q)) {
        counters = b.cons(sym_intern(env, ("c_" + std::to_string(q->id) + "_").c_str()), counters);
      }
    }
    SugarAutomatonFreeSCCs(classes);
  }
  bool any_r = false;
  for (SugarNode* q : states) {
    // Only states that can owe get an R variable. With state 0 accepting and state 1 not, R is
    // (qR_k_1), LR is (qL_k_1 qR_k_1 qL_k_0) and Rempty is !qR_k_1. Later formulas must not name
    // the qR of a released state, since no variable would be declared for it.
    if (!lsElementOf(released, q)) {
      self->R = b.cons(R(q), self->R);
      self->LR = b.cons(R(q), self->LR);
      self->Rempty = b.join(AND, self->Rempty, b.mk(NOT, R(q)));
      any_r = true;
    }
    self->L = b.cons(L(q), self->L);
    self->LR = b.cons(L(q), self->LR);
  }
  // With no state able to owe, every step is a breakpoint and the fairness condition holds on
  // every infinite run.
  if (!any_r) {
    StreamMgr_print_output(streams, "-- Set R is empty!!!!\n");
    self->Rempty = b.t();
  }
  // The counters are only printed; the record does not keep them, so their cells are freed here.
  if (counters != Nil) {
    StreamMgr_print_error(streams, "\nCOUNTER RANGE: ");
    StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env), "%N", counters);
    StreamMgr_print_error(streams, "\n");
    free_list(MarvoEnv_get_node_mgr(env), counters);
  }

  for (int i = 0; i < array_n(a->initial_terms); ++i) {
    auto term = array_fetch(array_t*, a->initial_terms, i);
    node_ptr c = Nil;
    for (int j = 0; j < array_n(term); ++j) c = b.join(AND, c, L(array_fetch(SugarNode*, term, j)));
    if (c != Nil) self->I = b.join(OR, self->I, c);
  }

  // T: each state implies one of its edges; a state without edges cannot
  // be required.
  for (SugarNode* q : states) {
    node_ptr d = Nil;
    for (SugarEdge* e : edges_of(q->outgoing)) {
      // Edges are choices and the destinations of one edge are all required. State 0 with a to {1,
      // 2} and !a to {0} gives qL_k_0 -> (a & next(qL_k_1 & qL_k_2)) | (!a & next(qL_k_0)). An
      // edge without destinations leaves nothing to do, hence next(TRUE).
      node_ptr to = listofstates_makeAND(env, e->destinations, "qL", k);
      d = b.join(OR, d, b.mk(AND, get_formula_from_label(env, e->label), b.mk(NEXT, to == Nil ? b.t() : to)));
    }
    self->T = b.join(AND, self->T, d == Nil ? b.mk(NOT, L(q)) : b.mk(IMPLIES, L(q), d));
  }

  // N: at a breakpoint every required non-accepting state starts owing.
  node_ptr n = Nil;
  for (SugarNode* q : states) {
    if (!lsElementOf(released, q)) n = b.join(AND, n, b.mk(IMPLIES, L(q), R(q)));
  }
  // The whole conjunction moves to the next step: the breakpoint is seen now, and the debts are
  // taken up by the states required after it.
  n = n == Nil ? b.t() : b.mk(NEXT, n);

  // TR: an owing state passes its debt to its non-accepting destinations.
  node_ptr tr = Nil;
  for (SugarNode* q : states) {
    if (lsElementOf(released, q)) continue;
    node_ptr e_q = Nil;
    for (SugarEdge* e : edges_of(q->outgoing)) {
      e_q = b.join(
          OR, e_q,
          b.mk(AND, get_formula_from_label(env, e->label), listofstates_makeAND_R(env, e->destinations, released, k)));
    }
    node_ptr clause = Nil;
    if (e_q == Nil) {
      // A state without edges can never pay, so it must not owe.
      clause = b.mk(NOT, R(q));
    } else {
      clause = b.mk(IMPLIES, R(q), e_q);
      // In mode 1 each debt clause carries its own guard, while the link from qR to qL below stays
      // in force at every step. In the other modes the guard is put around all of tr at the end,
      // so that link too is dropped at a breakpoint.
      if (mode == 1) clause = b.mk(IMPLIES, b.mk(NOT, self->Rempty_symbol), clause);
    }
    // Keeps the owing states within the required ones: a debt may only be held by a state the run
    // is in.
    node_ptr owes = b.mk(NEXT, b.mk(IMPLIES, R(q), L(q)));
    tr = tr == Nil ? b.mk(AND, clause, owes) : b.mk(AND, b.mk(AND, tr, clause), owes);
  }
  if (tr == Nil) tr = b.t();
  // The null second argument frees the list cells alone; the nodes still belong to the automaton.
  lsDestroy(accepting, nullptr);
  lsDestroy(released, nullptr);

  // An empty accepting set is only announced, and the encoding is still returned. The leading
  // dashes make the lines comments should the output be read as SMV text.
  if (self->F == Nil) {
    for (int i = 0; i < 4; ++i) {
      StreamMgr_print_output(streams, "-- WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!!\n");
    }
    for (int i = 0; i < 4; ++i) StreamMgr_print_output(streams, "-- The set of accepting states is empty!!!!!\n");
    for (int i = 0; i < 4; ++i) {
      StreamMgr_print_output(streams, "-- WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!!\n");
    }
  }
  if (self->T == Nil) self->T = b.t();
  node_ptr breakpoint = b.mk(IMPLIES, self->Rempty_symbol, n);
  // T always applies. At a breakpoint the debts are set afresh from the required states; otherwise
  // tr carries them along the edges. Rempty_symbol stands for the Rempty formula here, so whoever
  // uses TLR must also define that symbol.
  self->TLR = mode == 1 ? b.mk(AND, self->T, b.mk(AND, breakpoint, tr))
                        : b.mk(AND, self->T, b.mk(AND, breakpoint, b.mk(IMPLIES, b.mk(NOT, self->Rempty_symbol), tr)));
  return self;
}

}  // namespace

// Leaves every non-accepting state with an R variable. The mode matters only as 1 or not 1.
Sugar_Automaton_DUZ_ptr Sugar_AutomatonGetDUZ(SymbTable_ptr st, SugarAutomaton* a, int mode) {
  return duz_encode(st, a, mode, false);
}

// Differs from Sugar_AutomatonGetDUZ in dropping the R variables of the released one-state
// components and in setting counter_symbol and printing the counter range.
Sugar_Automaton_DUZ_ptr Sugar_AutomatonGetDUZ_opt(SymbTable_ptr st, SugarAutomaton* a, int mode) {
  return duz_encode(st, a, mode, true);
}

// ---------------------------------------------------------------- the choice encoding

namespace {

// The choice variables' number: process-wide, only growing.
std::atomic<int> psl_index{0};

}  // namespace

// Returns 0 for equal and 1 for different, with no ordering meant. Literals are compared position
// by position, so a, b and b, a count as different labels. A null name equals only another null
// name.
int compareLabels(array_t* a, array_t* b) {
  if (array_n(a) != array_n(b)) return 1;
  for (int i = 0; i < array_n(a); ++i) {
    auto x = array_fetch(SugarLiteral*, a, i), y = array_fetch(SugarLiteral*, b, i);
    if (x->negated != y->negated) return 1;
    if ((x->name == nullptr) != (y->name == nullptr)) return 1;
    if (x->name != nullptr && std::string(x->name) != y->name) return 1;
  }
  return 0;
}

// Encodes the automaton with one variable per state and explicit choice variables in place of
// debts. LR and Rempty_symbol stay Nil, so the printers leave out what depends on them. The state
// names carry no encoding number: state 7 is plain qL7. Without a symbol table in env the names
// are not checked against the model.
Sugar_Automaton_DUZ_ptr Sugar_AutomatonGetSMVD(MarvoEnv_ptr env, SugarAutomaton* a) {
  if (a == nullptr) return nullptr;
  Builder b(env);
  NodeMgr_ptr nm = MarvoEnv_get_node_mgr(env);
  SymbTable_ptr st = MarvoEnv_has_value(env, ENV_SYMB_TABLE) ? MarvoEnv_get_symb_table(env) : nullptr;
  // One naming on both sides of the relation: qL<n> now and next.
  auto X = [&](SugarNode* q) {
    node_ptr v = build_statevariable(env, q->id, "qL");
    if (st != nullptr && sugar_name_is_declared(st, v)) {
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "Sugar_AutomatonGetSMVD: the state variable qL%d is a model name",
                      q->id);
    }
    return v;
  };
  auto to = [&](SugarEdge* e) {
    node_ptr c = Nil;
    for (SugarNode* d : nodes_of(e->destinations)) c = b.join(AND, c, X(d));
    return b.mk(NEXT, c == Nil ? b.t() : c);
  };
  const std::vector<SugarNode*> states = nodes_of(a->nodes);
  // Names are checked before anything is allocated.
  for (SugarNode* q : states) X(q);
  Sugar_Automaton_DUZ_ptr self = Sugar_Automaton_DUZCreate(env);
  // Tells Sugar_Automaton_DUZFree that F is a formula, which must not be walked and freed as a
  // list.
  self->choice_encoding = true;
  for (SugarNode* q : states) self->L = b.cons(X(q), self->L);
  std::vector<SugarNode*> accepting;
  for (int i = 0; i < array_n(a->accepting); ++i) {
    auto q = array_fetch(SugarNode*, a->accepting, i);
    accepting.push_back(q);
    // Accepting states 1 and 2 give qL2 & qL1, one conjunction where the breakpoint encoding keeps
    // a list.
    self->F = self->F == Nil ? X(q) : b.mk(AND, X(q), self->F);
  }
  auto is_accepting = [&](SugarNode* q) { return std::find(accepting.begin(), accepting.end(), q) != accepting.end(); };
  for (SugarNode* q : states) {
    if (is_accepting(q)) self->Rempty = b.join(AND, self->Rempty, b.mk(NOT, X(q)));
  }
  for (int i = 0; i < array_n(a->initial_terms); ++i) {
    auto term = array_fetch(array_t*, a->initial_terms, i);
    node_ptr c = Nil;
    for (int j = 0; j < array_n(term); ++j) c = b.join(AND, c, X(array_fetch(SugarNode*, term, j)));
    if (c != Nil) self->I = b.join(OR, self->I, c);
  }
  for (SugarNode* q : states) {
    const std::vector<SugarEdge*> edges = edges_of(q->outgoing);
    // The edges grouped by equal labels, groups in order of the labels'
    // first occurrence, each group's edges latest first.
    std::vector<std::vector<SugarEdge*>> groups;
    for (SugarEdge* e : edges) {
      bool placed = false;
      for (auto& g : groups) {
        // Any member would do for the comparison, since all edges of a group have equal labels.
        if (compareLabels(g.back()->label, e->label) == 0) {
          g.insert(g.begin(), e);
          placed = true;
          break;
        }
      }
      if (!placed) groups.push_back({e});
    }
    // Starting from FALSE, a state without edges gets the clause qL -> FALSE and so cannot be
    // required.
    node_ptr d = b.mk(FALSE, Nil);
    // With at most one edge there is nothing to choose, so no choice variable is made.
    if (edges.size() < 2) {
      for (const auto& g : groups) {
        for (SugarEdge* e : g) d = b.mk(OR, d, b.mk(AND, get_formula_from_label(env, g.front()->label), to(e)));
      }
    } else {
      const int n = static_cast<int>(edges.size());
      node_ptr v = sym_intern(env, ("_psldet_psl_" + std::to_string(psl_index++)).c_str());
      node_ptr range = NodeMgr_new_node(nm, TWODOTS, b.mk(NUMBER, NODE_FROM_INT(1)), b.mk(NUMBER, NODE_FROM_INT(n)));
      // R holds whole declarations in this encoding, such as VAR _psldet_psl_0 : 1..3 for a state
      // with three edges.
      self->R = b.cons(NodeMgr_new_node(nm, VAR, NodeMgr_new_node(nm, COLON, v, range), Nil), self->R);
      // The edge numbers count down through the groups. Edges e1 on a, e2 on b and e3 on a form
      // the groups (e3, e1) and (e2), so e3 gets 3, e1 gets 2 and e2 gets 1. Each number is used
      // once and lies in the declared range, so a value of the variable picks exactly one edge.
      int m = n;
      for (const auto& g : groups) {
        node_ptr label = get_formula_from_label(env, g.front()->label);
        for (SugarEdge* e : g) {
          d = b.mk(OR, d, b.mk(AND, b.mk(AND, label, b.mk(EQUAL, v, b.mk(NUMBER, NODE_FROM_INT(m)))), to(e)));
          --m;
        }
      }
    }
    node_ptr clause = b.mk(IMPLIES, X(q), d);
    // TLR collects the clause of every state, T only those of accepting states, so T stays Nil
    // when there are none.
    self->TLR = b.join(AND, self->TLR, clause);
    if (is_accepting(q)) self->T = b.join(AND, self->T, clause);
  }
  return self;
}

// ---------------------------------------------------------------- module tree

node_ptr Sugar_Automaton_DUZGetLTLModule(MarvoEnv_ptr env, Sugar_Automaton_DUZ_ptr s, int no_justice) {
  // Returning before the counter is raised means that a null record uses up no module number.
  if (s == nullptr) return Nil;
  NodeMgr_ptr nm = MarvoEnv_get_node_mgr(env);
  const unsigned number = ++psl_counter;
  auto fresh = [nm](int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_new_node(nm, kind, l, r); };
  std::vector<node_ptr> body;
  node_ptr vars = Nil;
  std::vector<node_ptr> lr;
  for (node_ptr l = s->LR; l != Nil; l = cdr(l)) lr.push_back(car(l));
  // Consing from the back keeps the declarations in the order of LR; the body is assembled the
  // same way below.
  for (auto it = lr.rbegin(); it != lr.rend(); ++it) {
    vars = NodeMgr_cons(nm, fresh(COLON, *it, fresh(BOOLEAN, Nil)), vars);
  }
  body.push_back(fresh(VAR, vars));
  if (s->Rempty_symbol != Nil) {
    body.push_back(fresh(DEFINE, NodeMgr_cons(nm, fresh(EQDEF, s->Rempty_symbol, s->Rempty), Nil)));
  }
  body.push_back(fresh(TRANS, s->TLR));
  // The run starts at a breakpoint, with no debts, and the first step sets them from the required
  // states. With an empty accepting set this condition is left out.
  if (s->F != Nil && s->Rempty_symbol != Nil) body.push_back(fresh(INIT, s->Rempty_symbol));
  body.push_back(fresh(INIT, s->I));
  // Breakpoints must recur forever, which is the acceptance condition. A nonzero no_justice leaves
  // it out, and the module alone then no longer enforces acceptance.
  if (no_justice == 0 && s->Rempty_symbol != Nil) body.push_back(fresh(JUSTICE, s->Rempty_symbol));
  node_ptr list = Nil;
  for (auto it = body.rbegin(); it != body.rend(); ++it) list = NodeMgr_cons(nm, *it, list);
  const std::string name = "norm_psl_spec_" + std::to_string(number);
  node_ptr atom = NodeMgr_find_node(
      nm, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(env), name.c_str())), Nil);
  return fresh(MODULE, fresh(MODTYPE, atom, Nil), list);
}

// ---------------------------------------------------------------- printing

namespace {

void print_list(std::FILE* file, MasterPrinter_ptr printer, node_ptr list) {
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    print_node(printer, file, car(l));
    if (cdr(l) != Nil) std::fputs(" ", file);
  }
}

void print_symbols(std::FILE* file, MasterPrinter_ptr printer, NodeList_ptr symbols) {
  std::fputs("--variables for symbols: \n", file);
  ListIter it;
  NODE_LIST_FOREACH(symbols, it) {
    std::fputs("VAR ", file);
    print_node(printer, file, static_cast<node_ptr>(NodeList_get_elem_at(symbols, it)));
    std::fputs(" : boolean;\n", file);
  }
}

}  // namespace

void Sugar_Automaton_DUZPrint(std::FILE* file, MasterPrinter_ptr printer, Sugar_Automaton_DUZ_ptr s) {
  if (s == nullptr) return;
  std::fputs("variables for symbols: \n", file);
  NodeList_print_nodes(s->symbols, printer, file);
  // The entries for L and R carry Nil because those are lists and are printed by index in the
  // loop. For the others a Nil formula leaves just the heading.
  const std::pair<const char*, node_ptr> fields[] = {{"variables for L: \n", Nil},
                                                     {"variables for R: \n", Nil},
                                                     {"condition for initial states: \n", s->I},
                                                     {"condition for empty R: \n", s->Rempty},
                                                     {"(L,R) construction formula: \n", s->TLR}};
  for (size_t i = 0; i < 5; ++i) {
    std::fputs("\n\n", file);
    std::fputs(fields[i].first, file);
    if (i == 0) {
      print_list(file, printer, s->L);
    } else if (i == 1) {
      print_list(file, printer, s->R);
    } else if (fields[i].second != Nil) {
      print_node(printer, file, fields[i].second);
    }
  }
  std::fputs("\n\n", file);
}

// Writes the breakpoint encoding as SMV text. Only with_main equal to 1 adds the module header and
// the symbol declarations; otherwise the text is a body to be placed in a module that declares
// them.
void Sugar_Automaton_DUZPrintModule(std::FILE* file, MasterPrinter_ptr printer, Sugar_Automaton_DUZ_ptr s, int ltlspec,
                                    int with_main) {
  if (s == nullptr) return;
  if (with_main == 1) {
    std::fputs("MODULE main \n\n", file);
    print_symbols(file, printer, s->symbols);
  }
  std::fputs("\n--variables for L and R: \n", file);
  for (node_ptr l = s->LR; l != Nil; l = cdr(l)) {
    std::fputs("VAR ", file);
    print_node(printer, file, car(l));
    std::fputs(" : boolean;\n", file);
  }
  std::fputs("\n\n", file);
  if (s->Rempty_symbol != Nil) {
    std::fputs("DEFINE ", file);
    print_node(printer, file, s->Rempty_symbol);
    std::fputs(":= (", file);
    print_node(printer, file, s->Rempty);
    std::fputs(");\n\n", file);
  }
  std::fputs("TRANS ", file);
  print_node(printer, file, s->TLR);
  std::fputs("\n\n", file);
  std::fputs("INIT ", file);
  // No initial term: no run starts, which INIT FALSE says.
  if (s->I != Nil) {
    print_node(printer, file, s->I);
  } else {
    std::fputs("FALSE", file);
  }
  std::fputs("\n\n", file);
  // Without the symbol there is no breakpoint condition to state, so the output ends after INIT.
  if (s->Rempty_symbol == Nil) return;
  std::fputs("INIT ", file);
  print_node(printer, file, s->Rempty_symbol);
  std::fputs("\n\n", file);
  // Both forms ask whether the automaton accepts anything. The first claims that breakpoints do
  // not recur forever, so a counterexample is an accepted run. The second makes them a fairness
  // condition and claims F FALSE, which fails on any fair path.
  if (ltlspec == 1) {
    std::fputs("LTLSPEC ! G F (", file);
    print_node(printer, file, s->Rempty_symbol);
    std::fputs(") \n\n", file);
  } else {
    std::fputs("FAIRNESS ", file);
    print_node(printer, file, s->Rempty_symbol);
    std::fputs(" \n\n", file);
    std::fputs("LTLSPEC F FALSE ", file);
    std::fputs(" \n\n", file);
  }
}

// Writes the automaton with one enumerated variable q instead of a boolean per state, using T and
// F and no debts. As q has one value at a time, an edge needing two different states at once can
// never be taken, so this form suits automata without alternation. F must be a list, as duz_encode
// makes it.
void Sugar_Automaton_DUZPrintModuleBuchi(std::FILE* file, MasterPrinter_ptr printer, Sugar_Automaton_DUZ_ptr s,
                                         int ltlspec) {
  if (s == nullptr) return;
  std::fputs("MODULE main \n\n", file);
  print_symbols(file, printer, s->symbols);
  std::fputs("--variable for states: \n", file);
  std::fputs("VAR q : { ", file);
  for (node_ptr l = s->L; l != Nil; l = cdr(l)) {
    std::fputs("_", file);
    print_node(printer, file, car(l));
    if (cdr(l) != Nil) std::fputs(", ", file);
  }
  std::fputs(" };", file);
  std::fputs("\n\n", file);
  std::fputs("--defines for state variables: \n", file);
  for (node_ptr l = s->L; l != Nil; l = cdr(l)) {
    std::fputs("DEFINE ", file);
    print_node(printer, file, car(l));
    std::fputs(" := (q = ", file);
    std::fputs("_", file);
    print_node(printer, file, car(l));
    std::fputs(");\n", file);
  }
  std::fputs("\n\n", file);
  std::fputs("TRANS ", file);
  print_node(printer, file, s->T);
  std::fputs("\n\n", file);
  std::fputs("INIT ", file);
  if (s->I != Nil) {
    print_node(printer, file, s->I);
  } else {
    std::fputs("FALSE", file);
  }
  std::fputs("\n\n", file);
  std::fputs(ltlspec == 1 ? "LTLSPEC ! G F " : "FAIRNESS ", file);
  std::fputs("( ", file);
  // With no accepting state the condition is FALSE, so no run is accepted and the line stays well
  // formed.
  if (s->F == Nil) std::fputs("FALSE", file);
  for (node_ptr l = s->F; l != Nil; l = cdr(l)) {
    print_node(printer, file, car(l));
    if (cdr(l) != Nil) std::fputs(" | ", file);
  }
  std::fputs(" )", file);
  std::fputs("\n\n", file);
}
