// BDD simulation: the simulation state kept in the environment, the choice
// sets of interactive steps, constraints typed by the user, and the runs
// that extend the current simulation trace.
#include "checker/core/simulate/simulate.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/node/kinds.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/exec/TraceUtils.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/object_private.h"

namespace {

// Listings hold at most this many (state, input) pairs: enumerating more
// would exhaust memory long before a user could read them.
constexpr double kMaxListedPairs = 65536.0;

// Null until a state has been picked for the first time. The presence test comes first, so that
// the value is asked for only when it is there. The pointer is borrowed: the object stays with the
// environment.
SimulateState_ptr sim_state_of(MarvoEnv_ptr env) {
  return MarvoEnv_has_value(env, ENV_SIMULATE_STATE) ? MarvoEnv_get_as<SimulateState_ptr>(env, ENV_SIMULATE_STATE)
                                                     : nullptr;
}

using Held = BddHeld;

// The interrupt of an interactive choice only raises this flag; the
// reading loops poll it, so no jump crosses C++ frames.
volatile std::sig_atomic_t sim_interrupted = 0;
// Interrupts can arrive in the middle of any library call, so the handler must not print, allocate
// or free. Storing to a volatile sig_atomic_t is something the C standard lets a handler do.
extern "C" void sim_on_sigint(int) { sim_interrupted = 1; }

// Installs the interrupt handler for one interactive choice and puts the
// saved one back on every path. Installed without SA_RESTART so that a
// blocked read returns and the loop sees the flag.
class SigintGuard {
 public:
  // The flag is cleared before the handler goes in, so an interrupt from an earlier choice does
  // not abandon this one.
  SigintGuard() {
    sim_interrupted = 0;
    struct sigaction sa {};
    sa.sa_handler = sim_on_sigint;
    sigemptyset(&sa.sa_mask);
    // Zero flags leave SA_RESTART out. With it, a read blocked at the prompt would be resumed by
    // the system and the interrupt noticed only after the user had typed something.
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, &saved_);
  }
  ~SigintGuard() { sigaction(SIGINT, &saved_, nullptr); }
  // A copy would put the saved handler back a second time, possibly after another guard had
  // installed its own, so copying is ruled out.
  SigintGuard(const SigintGuard&) = delete;
  SigintGuard& operator=(const SigintGuard&) = delete;

 private:
  struct sigaction saved_ {};
};

// One line of any length without its newline; false at end of input or on
// an interrupt.
bool read_line(std::FILE* in, std::string* line) {
  line->clear();
  for (;;) {
    // Tested before each character, so an interrupt that lands between two reads is seen as well.
    // Whatever had been read of the line is given up.
    if (sim_interrupted) return false;
    const int c = std::fgetc(in);
    if (c == EOF) {
      if (sim_interrupted) return false;
      // A signal other than the interrupt can also break off the read. It leaves the error mark on
      // the stream, which has to be cleared before reading goes on; the characters collected so
      // far are kept.
      if (std::ferror(in) && errno == EINTR) {
        std::clearerr(in);
        continue;
      }
      // A last line without a newline still counts. Input "a\nb" yields "a", then "b", then false.
      // An empty line ended by a newline is a success with empty text, so callers must be ready
      // for it.
      return !line->empty();
    }
    if (c == '\n') return true;
    line->push_back(static_cast<char>(c));
  }
}

// Searches the whole expression tree for a NEXT node, following both children. The kinds listed
// below are leaves whose fields need not be nodes, so descending into them would follow something
// that is no pointer to a node.
bool has_next(node_ptr e) {
  if (e == Nil) return false;
  if (node_get_type(e) == NEXT) return true;
  switch (node_get_type(e)) {
    case ATOM:
    case NUMBER:
    case TRUE:
    case FALSE:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case BIT:
      return false;
    default:
      return has_next(car(e)) || has_next(cdr(e));
  }
}

// The state and frozen symbols (or the input symbols) of the default
// class's layers, filtered as traces show them.
NodeList_ptr printable_symbols(MarvoEnv_ptr env, BddEnc_ptr enc, bool inputs) {
  // Gathers the symbols of all the layers into a temporary list, and returns the filtered list,
  // which the caller must destroy. A layer name that has no layer in the table is skipped.
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  NodeList_ptr all = NodeList_create();
  const std::vector<std::string>* layers = SymbTable_get_class_layer_names(st, nullptr);
  if (layers != nullptr) {
    for (const std::string& name : *layers) {
      SymbLayer_ptr layer = SymbTable_get_layer(st, name.c_str());
      if (layer == nullptr) continue;
      SymbLayerIter it;
      for (SymbLayer_gen_iter(layer, &it, inputs ? STT_INPUT_VAR : STT_STATE_FROZEN_VAR);
           !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
        NodeList_append(all, SymbLayer_iter_get_symbol(layer, &it));
      }
    }
  }
  NodeList_ptr filtered = TracePkg_get_filtered_symbols(env, all);
  NodeList_destroy(all);
  return filtered;
}

void print_state(BddEnc_ptr enc, NodeList_ptr symbols, bdd_handle state, bool changes_only, std::FILE* out) {
  // The symbols and the changes-only setting are handed over by the begin call and hold until the
  // matching end call, so the three calls belong together and in this order.
  BddEnc_print_bdd_begin(enc, symbols, changes_only);
  BddEnc_print_bdd(enc, state, nullptr, out, nullptr);
  BddEnc_print_bdd_end(enc);
}

// Shows the state through the state machine's own symbol list and in the changes-only form, one
// level further in than the surrounding text.
void print_sexp_state(MarvoEnv_ptr env, bdd_handle state) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_inc_indent_size(streams);
  print_state(MarvoEnv_get_bdd_enc(env), SexpFsm_get_symbols_list(MarvoEnv_get_sexp_fsm(env)), state, true,
              StreamMgr_get_output_stream(streams));
  StreamMgr_dec_indent_size(streams);
}

// A new "Simulation Trace" copied from the labelled trace up to the label,
// registered and made current; its index.
int copy_trace_to_label(MarvoEnv_ptr env, TraceLabel label, TraceIter* step) {
  // The iterator handed back belongs to the original trace, not to the copy. Callers that want the
  // state at the label must therefore read it from the labelled trace with this iterator.
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  Trace_ptr from = TraceMgr_get_trace_at_index(traces, TraceLabel_get_trace(label));
  *step = TraceMgr_get_iterator_from_label(traces, label);
  Trace_ptr copy = Trace_copy(from, *step, false);
  Trace_set_desc(copy, "Simulation Trace");
  Trace_set_type(copy, TRACE_TYPE_SIMULATION);
  // The index counts from 0; messages add 1 to it. Making the copy current matters to
  // Simulate_simulate, which extends whichever trace is current.
  const int n = TraceMgr_register_trace(traces, copy);
  TraceMgr_set_current_trace_number(traces, n);
  return n;
}

}  // namespace

// ---- Simulation state ------------------------------------------------------------

// An Object: the environment may hold it as any other object.
struct SimulateState_TAG {
  // Must stay the first member: the finalizer turns an Object pointer back into this type by a
  // plain cast, which holds only while both share one address.
  Object_TAG base;
  // Borrowed, and used to release the state below, so the manager has to outlive this object.
  DDMgr_ptr dd;
  // A reference owned by this object, or null. It is taken with bdd_dup and released with bdd_free
  // whenever the state is replaced or the object ends.
  bdd_handle state;
  TraceLabel label;
};

namespace {
void simulate_state_finalize(Object_ptr object, void*) {
  SimulateState_ptr self = reinterpret_cast<SimulateState_ptr>(object);
  // The state is released while its manager pointer can still be read, then the base is taken
  // down, and the memory goes last.
  if (self->state != nullptr) bdd_free(self->dd, self->state);
  object_deinit(object);
  delete self;
}
}  // namespace

SimulateState_ptr SimulateState_create(DDMgr_ptr dd, bdd_handle state, TraceLabel label) {
  SimulateState_ptr self = new SimulateState_TAG{};
  object_init(OBJECT(self));
  self->base.finalize = simulate_state_finalize;
  self->dd = dd;
  // Takes a reference of its own, so the caller keeps the handle it passed in and still has to
  // free it. A null state is allowed and kept as null.
  self->state = state != nullptr ? bdd_dup(state) : nullptr;
  self->label = label;
  return self;
}

void SimulateState_destroy(SimulateState_ptr self) {
  if (self != nullptr) Object_destroy(OBJECT(self), nullptr);
}

// Gives a new reference, which the caller must free or hand on. A state without a valid label
// counts as no state, so one null test covers both cases.
bdd_handle SimulateState_get_bdd(SimulateState_ptr self) {
  if (self->state == nullptr || self->label == TRACE_LABEL_INVALID) return nullptr;
  return bdd_dup(self->state);
}

TraceLabel SimulateState_get_trace_label(SimulateState_ptr self) { return self->label; }

void SimulateState_set_all(SimulateState_ptr self, bdd_handle state, TraceLabel label) {
  // The new reference is taken before the old one is dropped. If the caller passes the very state
  // stored here, freeing first could release the last reference to it.
  bdd_handle old = self->state;
  self->state = state != nullptr ? bdd_dup(state) : nullptr;
  if (old != nullptr) bdd_free(self->dd, old);
  self->label = label;
}

// An existing object is updated in place rather than replaced, so a pointer to it obtained earlier
// in a command stays good.
void SimulateState_set_in_env(MarvoEnv_ptr env, bdd_handle state, TraceLabel label) {
  SimulateState_ptr s = sim_state_of(env);
  if (s == nullptr) {
    s = SimulateState_create(MarvoEnv_get_dd_mgr(env), state, label);
    MarvoEnv_set_value(env, ENV_SIMULATE_STATE, s);
  } else {
    SimulateState_set_all(s, state, label);
  }
}

// ---- Choice sets --------------------------------------------------------------------

struct SimulateTransSet_TAG {
  SymbTable_ptr st;
  BddEnc_ptr enc;
  DDMgr_ptr dd;
  // Null when the choice is among initial states, where no step leads in. In that case the two
  // input vectors below stay empty.
  bdd_handle from_state;
  int next_states_num;
  std::vector<bdd_handle> next_states;
  std::vector<int> inputs_num;
  // One row for each next state, in the same order as next_states, and row i holds inputs_num[i]
  // handles. The set owns them all and frees them on destruction.
  std::vector<std::vector<bdd_handle>> inputs;
  MarvoEnv_ptr env;
};

SimulateTransSet_ptr SimulateTransSet_create(BddFsm_ptr fsm, BddEnc_ptr enc, bdd_handle from_state,
                                             bdd_handle next_states, double count) {
  // The count has to be the number of states in next_states, because it sizes the array that the
  // enumeration fills. References are taken where they are needed, so both sets passed in remain
  // the caller's.
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  auto* self = new SimulateTransSet_TAG{};
  self->st = BaseEnc_get_symb_table(BASE_ENC(enc));
  self->enc = enc;
  self->dd = dd;
  self->env = DDMgr_get_environment(dd);
  self->from_state = from_state != nullptr ? bdd_dup(from_state) : nullptr;

  // Frozen variables count as state variables here: one variable of either kind in any committed
  // layer is enough for states that can be told apart.
  bool has_state_vars = false;
  const std::vector<std::string>* committed = BaseEnc_get_committed_layer_names(BASE_ENC(enc));
  if (committed != nullptr) {
    for (const std::string& name : *committed) {
      SymbLayer_ptr layer = SymbTable_get_layer(self->st, name.c_str());
      if (layer != nullptr && SymbLayer_get_state_vars_num(layer) + SymbLayer_get_frozen_vars_num(layer) > 0) {
        has_state_vars = true;
      }
    }
  }
  if (has_state_vars) {
    self->next_states_num = static_cast<int>(count);
    self->next_states.assign(self->next_states_num, nullptr);
    if (self->next_states_num > 0 &&
        BddEnc_pick_all_terms_states(enc, next_states, self->next_states.data(), self->next_states_num)) {
      // A true result means that the enumeration failed, perhaps after filling some entries. What
      // is there is released and the list emptied, so the set then looks like one without
      // successors and no half-filled entry is used.
      for (bdd_handle& b : self->next_states) {
        if (b != nullptr) bdd_free(dd, b);
        b = nullptr;
      }
      self->next_states.clear();
      self->next_states_num = 0;
    }
  } else {
    // Without state variables there is only one state, written as the constant true. No
    // enumeration is needed, and the count passed in is not used.
    self->next_states_num = 1;
    self->next_states.assign(1, bdd_true(dd));
  }

  if (self->from_state != nullptr) {
    int input_vars = 0;
    const std::vector<std::string>* layers = SymbTable_get_class_layer_names(self->st, nullptr);
    if (layers != nullptr) {
      for (const std::string& name : *layers) {
        SymbLayer_ptr layer = SymbTable_get_layer(self->st, name.c_str());
        if (layer != nullptr) input_vars += SymbLayer_get_input_vars_num(layer);
      }
    }
    // Filled with zeros even when the model has no input variables, so that each state is then
    // listed once, without inputs.
    self->inputs_num.assign(self->next_states_num, 0);
    self->inputs.assign(self->next_states_num, {});
    if (input_vars > 0) {
      for (int i = 0; i < self->next_states_num; ++i) {
        // Computed for each next state separately: the inputs that lead from the start state to
        // exactly this one. The masked set is used both for counting and for enumerating, so k
        // agrees with the number of handles asked for.
        Held raw(dd, BddFsm_states_to_states_get_inputs(fsm, self->from_state, self->next_states[i]));
        Held masked(dd, BddEnc_apply_input_vars_mask_bdd(enc, raw.get()));
        const int k = static_cast<int>(BddEnc_count_inputs_of_bdd(enc, masked.get()));
        self->inputs_num[i] = k;
        self->inputs[i].assign(k, nullptr);
        if (k > 0) BddEnc_pick_all_terms_inputs(enc, masked.get(), self->inputs[i].data(), k);
      }
    }
  }
  return self;
}

// Null entries are skipped, since an enumeration may have left some unfilled. A null set is
// accepted too.
void SimulateTransSet_destroy(SimulateTransSet_ptr self) {
  if (self == nullptr) return;
  if (self->from_state != nullptr) bdd_free(self->dd, self->from_state);
  for (bdd_handle b : self->next_states)
    if (b != nullptr) bdd_free(self->dd, b);
  for (auto& row : self->inputs)
    for (bdd_handle b : row)
      if (b != nullptr) bdd_free(self->dd, b);
  delete self;
}

bdd_handle SimulateTransSet_get_from_state(SimulateTransSet_ptr self) {
  return self->from_state != nullptr ? bdd_dup(self->from_state) : nullptr;
}
int SimulateTransSet_get_next_state_num(SimulateTransSet_ptr self) { return self->next_states_num; }
// The index is not checked: it must lie between 0 and the number of next states less one. The
// caller owns the reference it gets.
bdd_handle SimulateTransSet_get_next_state(SimulateTransSet_ptr self, int i) { return bdd_dup(self->next_states[i]); }
int SimulateTransSet_get_inputs_num_at_state(SimulateTransSet_ptr self, int i) {
  // The vector is empty when the set was built without a start state, and indexing it would then
  // run past its end.
  return self->inputs_num.empty() ? 0 : self->inputs_num[i];
}
bdd_handle SimulateTransSet_get_input_at_state(SimulateTransSet_ptr self, int i, int j) {
  return bdd_dup(self->inputs[i][j]);
}

void SimulateTransSet_get_state_input_at(SimulateTransSet_ptr self, int n, bdd_handle* state, bdd_handle* input) {
  *state = nullptr;
  *input = nullptr;
  // Turns a number from the printed list back into a state and an input. It has to count as
  // SimulateTransSet_print does: one number for a state without inputs, else one for each input.
  // With 2 and 3 inputs, number 3 skips the first state (k becomes 2) and picks input 3 - 2 = 1 of
  // the second. Numbers outside the list leave both outputs null.
  if (n < 0) return;
  int k = 0;
  for (int i = 0; i < self->next_states_num; ++i) {
    const int inputs = SimulateTransSet_get_inputs_num_at_state(self, i);
    if (inputs == 0) {
      if (k == n) {
        *state = bdd_dup(self->next_states[i]);
        return;
      }
      ++k;
    } else if (n < k + inputs) {
      *state = bdd_dup(self->next_states[i]);
      *input = bdd_dup(self->inputs[i][n - k]);
      return;
    } else {
      k += inputs;
    }
  }
}

void SimulateTransSet_get_state_input_det(SimulateTransSet_ptr self, bdd_handle* state, bdd_handle* input) {
  *state = nullptr;
  *input = nullptr;
  if (self->next_states_num == 0) return;
  *state = bdd_dup(self->next_states[0]);
  // The input stays null for a state that has none; the state is returned all the same.
  if (SimulateTransSet_get_inputs_num_at_state(self, 0) > 0) *input = bdd_dup(self->inputs[0][0]);
}

void SimulateTransSet_get_state_input_rand(SimulateTransSet_ptr self, bdd_handle* state, bdd_handle* input) {
  *state = nullptr;
  *input = nullptr;
  if (self->next_states_num == 0) return;
  // The state is drawn first and then one of its inputs, so the weight lies on states, not on
  // pairs. Of two states with 1 and 9 inputs, each comes up about half the time.
  const int i = static_cast<int>(random() % self->next_states_num);
  *state = bdd_dup(self->next_states[i]);
  const int k = SimulateTransSet_get_inputs_num_at_state(self, i);
  if (k > 0) *input = bdd_dup(self->inputs[i][random() % k]);
}

// Prints the numbered choices and returns the highest number, or -1 for an empty set. Two states
// with 2 and 3 inputs get the numbers 0 to 4, so the answer is 4. The caller uses it as the upper
// limit of what may be typed.
int SimulateTransSet_print(SimulateTransSet_ptr self, bool changes_only, std::FILE* out) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(self->env);
  if (self->next_states_num == 0) {
    std::fprintf(out, "\n*******  THERE ARE NO AVAILABLE STATES  *******\n");
    return -1;
  }
  std::fprintf(out, "\n***************  AVAILABLE STATES  *************\n");
  StreamMgr_inc_indent_size(streams);
  NodeList_ptr state_symbols = printable_symbols(self->env, self->enc, false);
  NodeList_ptr input_symbols = printable_symbols(self->env, self->enc, true);
  int n = 0;
  for (int i = 0; i < self->next_states_num; ++i) {
    std::fprintf(out, "\n================= State =================\n");
    const int k = SimulateTransSet_get_inputs_num_at_state(self, i);
    if (k == 0) {
      // A state without inputs is itself a choice and takes a number here. Otherwise only its
      // inputs are numbered, as each of them stands for the pair.
      std::fprintf(out, "%d) -------------------------\n", n++);
      print_state(self->enc, state_symbols, self->next_states[i], changes_only, out);
    } else {
      print_state(self->enc, state_symbols, self->next_states[i], changes_only, out);
      StreamMgr_inc_indent_size(streams);
      std::fprintf(out, "\nThis state is reachable through:");
      for (int j = 0; j < k; ++j) {
        std::fprintf(out, "\n%d) -------------------------\n", n++);
        print_state(self->enc, input_symbols, self->inputs[i][j], changes_only, out);
      }
      StreamMgr_dec_indent_size(streams);
    }
    std::fprintf(out, "\n");
  }
  NodeList_destroy(input_symbols);
  NodeList_destroy(state_symbols);
  StreamMgr_dec_indent_size(streams);
  return n - 1;
}

// ---- Constraints from text -------------------------------------------------------

bdd_handle simulate_get_constraint_from_string(MarvoEnv_ptr env, const char* text, BddEnc_ptr enc, bool allow_inputs,
                                               bool allow_next) {
  // Takes the text through parsing, type checking, the checks on inputs and next, and conversion.
  // It returns a new BDD reference that the caller frees, or null once a stage refuses. The two
  // flags say which variables this use of a constraint admits.
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  static const char* const kNotSimple = "Parsing error: constraints must be \"simple expressions\".\n";
  // The parser names the input file in its messages; the constraint comes
  // from the user's line, so the option is swapped for the parse only.
  const std::string saved = get_input_file(opts) != nullptr ? get_input_file(opts) : "";
  const bool had_file = get_input_file(opts) != nullptr;
  set_input_file(opts, "<command-line>");
  node_ptr parsed = Nil;
  const int status = Parser_ReadNextExprFromString(env, text, &parsed);
  // Put back at once after the parse and before any early return, so a wrong constraint cannot
  // leave the placeholder name behind.
  if (had_file) {
    set_input_file(opts, saved.c_str());
  } else {
    reset_input_file(opts);
  }
  if (status != 0 || parsed == Nil || node_get_type(parsed) != NEXTWFF) {
    StreamMgr_print_error(streams, "%s", kNotSimple);
    return nullptr;
  }
  // The parser wraps the expression in a NEXTWFF node, which the test above has made sure of; the
  // expression itself is its first child.
  node_ptr expr = car(parsed);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  bool typed = false;
  // The checker may raise an error instead of answering, and the guarded call turns that into
  // false. Either outcome, an error or an ill-typed expression, refuses the constraint.
  if (!ErrorMgr_protect(
          errmgr, [&] { typed = TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), expr, Nil); }) ||
      !typed) {
    return nullptr;
  }
  Set_t deps = nullptr;
  if (!ErrorMgr_protect(errmgr, [&] { deps = Formula_GetDependenciesByType(st, expr, Nil, 15u, true); })) {
    StreamMgr_print_error(streams, "%s", kNotSimple);
    return nullptr;
  }
  bool has_input = false;
  Set_Iterator_t it;
  SET_FOREACH(deps, it) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(deps, it));
    if (SymbTable_is_symbol_input_var(st, v)) has_input = true;
  }
  // Released before the results are judged, so none of the returns below has to think of the set.
  Set_ReleaseSet(deps);
  if (has_input && !allow_inputs) {
    StreamMgr_print_error(streams, "Parsing error: constraints cannot contain input variables.\n");
    return nullptr;
  }
  // The parse itself lets next through, so it is searched for here when the caller cannot use it.
  if (!allow_next && has_next(expr)) {
    StreamMgr_print_error(streams, "%s", kNotSimple);
    return nullptr;
  }
  bdd_handle result = nullptr;
  if (!ErrorMgr_protect(errmgr, [&] { result = BddEnc_expr_to_bdd(enc, expr, Nil); })) {
    // The conversion's report is already out; the user is asked again.
    StreamMgr_print_error(streams, "%s", kNotSimple);
    return nullptr;
  }
  return result;
}

// ---- Choosing --------------------------------------------------------------------

namespace {

// The interactive choice; the outputs stay null when it is abandoned.
void choose_interactively(MarvoEnv_ptr env, BddFsm_ptr fsm, bdd_handle from_state, bdd_handle next_states,
                          bool display_all, bdd_handle* input, bdd_handle* state) {
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  std::FILE* out = StreamMgr_get_output_stream(streams);
  std::FILE* in = StreamMgr_get_input_stream(streams);
  // Lives for the whole function, so both prompts can be interrupted, and the previous handler is
  // back on every return.
  SigintGuard guard;

  // The restrictions typed by the user gather in accepted while masked stays as it was. Each new
  // constraint is tried against both, and one that is refused leaves no trace.
  Held masked(dd, BddEnc_apply_state_frozen_vars_mask_bdd(enc, next_states));
  Held accepted(dd, bdd_true(dd));
  double n = BddEnc_count_states_of_bdd(enc, masked.get());
  const double shown = opt_shown_states_level(MarvoEnv_get_opts_handler(env));
  double reported = -1;
  std::string line;
  while (n > shown) {
    // The count is announced only when it has changed. After a refused constraint the user sees
    // the reason and a new prompt, not the same sentence again.
    if (n != reported) {
      std::fprintf(out, "Too many (%.0g) future states to visualize. Please specify further constraints: \n", n);
      reported = n;
    }
    std::fprintf(out, "> ");
    std::fflush(out);
    if (!read_line(in, &line)) return;  // end of input or interrupt: abandoned
    Held c(dd, simulate_get_constraint_from_string(env, line.c_str(), enc, false, false));
    if (c.get() == nullptr) {
      StreamMgr_print_error(streams, "Try again\n");
      continue;
    }
    // Three refusals follow, each with its own message: a constraint that is false by itself, one
    // that contradicts those already accepted, and one that fits them but leaves no future state.
    // Only what passes all three is kept, so the set of candidates never becomes empty through
    // typing.
    if (bdd_is_false(dd, c.get())) {
      StreamMgr_print_error(streams, "Entered constraints are equivalent to the empty set. Try again.\n");
      continue;
    }
    Held conj(dd, bdd_and(dd, accepted.get(), c.get()));
    if (bdd_is_false(dd, conj.get())) {
      std::fprintf(out, "Entered expression is incompatible with old constraints. Try again.\n");
      continue;
    }
    Held restricted(dd, bdd_and(dd, masked.get(), conj.get()));
    if (bdd_is_false(dd, restricted.get())) {
      std::fprintf(out, "Set of future states is EMPTY: constraints too strong? Try again.\n");
      continue;
    }
    // Ownership moves from conj to accepted, so the combined constraint is neither copied nor
    // freed twice. The new count then decides whether to ask again.
    accepted.reset(conj.release());
    n = BddEnc_count_states_of_bdd(enc, restricted.get());
  }

  Held candidates(dd, bdd_and(dd, masked.get(), accepted.get()));
  // The inputs of every candidate are counted before anything is listed:
  // a listing of more pairs than it can hold is refused.
  if (from_state != nullptr) {
    Held pairs_in(dd, BddFsm_states_to_states_get_inputs(fsm, from_state, candidates.get()));
    Held inputs(dd, BddEnc_apply_input_vars_mask_bdd(enc, pairs_in.get()));
    // An upper bound rather than the exact number: the inputs that reach any candidate, times the
    // candidates. With 3 candidates and 4 such inputs it is 12, even if each state is reached by
    // only 2 of them. It spares building the sets just to count them.
    const double pairs = BddEnc_count_inputs_of_bdd(enc, inputs.get()) * n;
    if (pairs > kMaxListedPairs) {
      StreamMgr_print_error(streams, "Too many (%.0g) state-input pairs to list: no state chosen.\n", pairs);
      return;
    }
  }
  SimulateTransSet_ptr set = SimulateTransSet_create(fsm, enc, from_state, candidates.get(), n);
  // The print option is the reverse of display_all: full states are shown when the user asked for
  // everything, else only changes.
  const int highest = SimulateTransSet_print(set, !display_all, out);
  int choice = 0;
  // With a single entry there is nothing to choose and number 0 is taken. End of input counts as
  // pressing Return here; only an interrupt abandons the choice.
  if (highest < 1) {
    std::fprintf(out, "\nThere's only one available state. Press Return to Proceed.");
    std::fflush(out);
    if (!read_line(in, &line) && sim_interrupted) {
      SimulateTransSet_destroy(set);
      return;
    }
  } else {
    std::fprintf(out, "\nChoose a state from the above (0-%d): ", highest);
    for (;;) {
      std::fflush(out);
      if (!read_line(in, &line)) {  // end of input or interrupt: abandoned
        SimulateTransSet_destroy(set);
        return;
      }
      char* end = nullptr;
      // At most seven characters are converted, so the value fits an int without overflow. For a
      // longer line end stays null, which the next test refuses. An empty line is refused as well,
      // since strtol then leaves end at the start.
      const long v = line.size() <= 7 ? std::strtol(line.c_str(), &end, 10) : -1;
      if (end != nullptr && end != line.c_str() && *end == '\0' && v >= 0 && v <= highest) {
        choice = static_cast<int>(v);
        break;
      }
      std::fprintf(out, "Choose a state from the above (0-%d): ", highest);
    }
  }
  std::fprintf(out, "\nChosen state is: %d\n", choice);
  // Mind the order: this call takes the state before the input, while the function around it has
  // them the other way round.
  SimulateTransSet_get_state_input_at(set, choice, state, input);
  SimulateTransSet_destroy(set);
}

}  // namespace

void Simulate_ChooseOneStateInput(MarvoEnv_ptr env, BddFsm_ptr fsm, bdd_handle from_state, bdd_handle next_states,
                                  int mode, bool display_all, bdd_handle* input, bdd_handle* state) {
  *input = nullptr;
  *state = nullptr;
  // Both outputs start as null, and whatever is stored in them belongs to the caller. A null state
  // after the call means that nothing was chosen, for instance because the user broke off.
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  if (mode == SIMULATE_INTERACTIVE) {
    choose_interactively(env, fsm, from_state, next_states, display_all, input, state);
    return;
  }
  const bool random_mode = mode == SIMULATE_RANDOM;
  *state = random_mode ? BddEnc_pick_one_state_rand(enc, next_states) : BddEnc_pick_one_state(enc, next_states);
  // The input is picked after the state and only among those leading to it, so the pair is a real
  // transition. Without a start state, as for initial states, there is no input to pick.
  if (from_state != nullptr && *state != nullptr) {
    Held raw(dd, BddFsm_states_to_states_get_inputs(fsm, from_state, *state));
    Held masked(dd, BddEnc_apply_input_vars_mask_bdd(enc, raw.get()));
    *input = random_mode ? BddEnc_pick_one_input_rand(enc, masked.get()) : BddEnc_pick_one_input(enc, masked.get());
  }
}

bdd_handle Simulate_ChooseOneState(MarvoEnv_ptr env, BddFsm_ptr fsm, bdd_handle states, int mode, bool display_all) {
  bdd_handle input = nullptr;
  bdd_handle state = nullptr;
  // A null start state makes this a choice without inputs. The input is freed all the same should
  // one ever come back, so the caller has only the state to care for.
  Simulate_ChooseOneStateInput(env, fsm, nullptr, states, mode, display_all, &input, &state);
  if (input != nullptr) bdd_free(BddEnc_get_dd_manager(BddFsm_get_bdd_encoding(fsm)), input);
  return state;
}

// ---- Runs -----------------------------------------------------------------------

node_ptr Simulate_MultipleSteps(MarvoEnv_ptr env, BddFsm_ptr fsm, bdd_handle constraint, bool on_next, int mode,
                                int steps, bool display_all) {
  // Returns the run as a list that alternates states and inputs and starts with the current state:
  // two steps give s0, i1, s1, i2, s2. The list owns a reference for each entry, so it has to go
  // through mc_free_path. Nil means that there was no current state.
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  bdd_handle s = SimulateState_get_bdd(sim_state_of(env));
  if (s == nullptr) return Nil;
  // Built newest first, reversed at the end.
  node_ptr path = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(s), Nil);
  Held mask(dd, BddEnc_get_state_frozen_vars_mask_bdd(enc));
  for (int step = 1; step <= steps; ++step) {
    if (opt_verbose_level_gt(opts, 1)) {
      const char* banner = mode == SIMULATE_RANDOM ? "**********  Random mode Simulation step %d  **********\n"
                           : mode == SIMULATE_DETERMINISTIC
                               ? "*******  Deterministic mode Simulation step %d  *******\n"
                               : "********  Interactive mode Simulation step %d  *********\n";
      StreamMgr_print_error(streams, banner, step);
    }
    // On the next state, the constraint has to be rewritten over the next-state variables before
    // it can restrict the transition; otherwise it applies to the state being left. Each branch
    // gives a new reference, so the holder can release it in the same way.
    Held step_constraint(dd, constraint == nullptr ? bdd_true(dd)
                             : on_next             ? BddEnc_state_var_to_next_state_var(enc, constraint)
                                                   : bdd_dup(constraint));
    Held next(dd, BddFsm_get_constrained_forward_image(fsm, s, step_constraint.get()));
    // The image is cut down to the state mask before the emptiness test, so that the test and the
    // choice below work on the same set.
    bdd_and_accumulate(dd, next.ptr(), mask.get());
    if (bdd_is_false(dd, next.get())) {
      StreamMgr_print_error(streams, "No future state exists");
      // Only the starting state is in the list when the very first step fails, which decides the
      // wording. The run is not thrown away: what was built so far is still returned.
      if (cdr(path) == Nil) {
        StreamMgr_print_error(streams, ": trace not built.\n");
      } else {
        StreamMgr_print_error(streams, ".");
        StreamMgr_print_error(streams, "Simulation stopped at step %d.\n", step);
      }
      break;
    }
    bdd_handle input = nullptr;
    bdd_handle state = nullptr;
    Simulate_ChooseOneStateInput(env, fsm, s, next.get(), mode, display_all, &input, &state);
    // Also the way out of an abandoned interactive choice. Handles not yet in the list are freed
    // here, because the caller frees only what the list holds.
    if (state == nullptr || bdd_is_false(dd, state)) {
      if (state != nullptr) bdd_free(dd, state);
      if (input != nullptr) bdd_free(dd, input);
      StreamMgr_print_error(streams, "\nCan't find a future state. Simulation stopped at step %d.\n", step);
      break;
    }
    // A model without inputs still gets an entry, the constant true, or the strict alternation of
    // states and inputs would be lost.
    if (input == nullptr) input = bdd_true(dd);
    path = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(input), path);
    path = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(state), path);
    // No extra reference is taken: the list owns the state, and s only points at it for the next
    // step.
    s = state;
  }
  return reverse(path);
}

int Simulate_simulate(MarvoEnv_ptr env, bool on_next, int mode, int steps, bool display_all, bool print_trace,
                      bool only_changes, bdd_handle constraint) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  SimulateState_ptr sim = sim_state_of(env);
  // Simulation can go on only from a picked state with a valid label. The trace and state numbers
  // in that label count from 0, hence the additions in the message.
  if (sim == nullptr || SimulateState_get_trace_label(sim) == TRACE_LABEL_INVALID) return 1;
  TraceLabel label = SimulateState_get_trace_label(sim);
  StreamMgr_print_output(streams, "********  Simulation Starting From State %d.%d   ********\n",
                         TraceLabel_get_trace(label) + 1, TraceLabel_get_state(label) + 1);
  BddFsm_ptr fsm = MarvoEnv_get_bdd_fsm(env);
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  node_ptr path = Simulate_MultipleSteps(env, fsm, constraint, on_next, mode, steps, display_all);
  if (path == Nil) return 1;
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  Trace_ptr extension = Mc_create_trace_from_bdd_state_input_list(
      enc, SexpFsm_get_symbols_list(MarvoEnv_get_sexp_fsm(env)), "Simulation Trace", TRACE_TYPE_SIMULATION, path);
  const int current = TraceMgr_get_current_trace_number(traces);
  Trace_ptr trace = TraceMgr_get_trace_at_index(traces, current);
  // Must be read before the concatenation, as it marks where the new part begins; printing starts
  // from there.
  const int previous_length = Trace_get_length(trace);
  Trace_concat(trace, &extension);
  if (print_trace) {
    if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 1)) {
      StreamMgr_print_output(streams,
                             "#####################################################\n"
                             "######         Print Of Current Trace         #######\n"
                             "#####################################################\n");
    }
    TraceOpt_ptr topts = TraceOpt_create_from_env(env);
    TraceOpt_set_from_here(topts, previous_length);
    TraceMgr_execute_plugin(traces, topts, only_changes ? 0 : 1, current);
    TraceOpt_destroy(topts);
  }
  bdd_handle final_state = reinterpret_cast<bdd_handle>(last(path));
  // The last state is borrowed from the path. The simulation state takes its own reference here,
  // so this has to come before the path is freed.
  SimulateState_set_all(sim, final_state,
                        TraceLabel_create(MarvoEnv_get_node_mgr(env), current, Trace_get_length(trace)));
  mc_free_path(dd, path);
  return 0;
}

// ---- Picking a start -----------------------------------------------------------

int Simulate_CmdPickOneState(MarvoEnv_ptr env, BddFsm_ptr fsm, int mode, bool display_all, bdd_handle constraint) {
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  Held init(dd, BddFsm_get_init(fsm));
  Held invar(dd, BddFsm_get_state_constraints(fsm));
  // The candidates are the initial states that also meet the state constraints, then the mask,
  // then what the user asked for. An empty result is reported before any choice is offered.
  bdd_and_accumulate(dd, init.ptr(), invar.get());
  Held s(dd, BddEnc_apply_state_frozen_vars_mask_bdd(enc, init.get()));
  if (constraint != nullptr) bdd_and_accumulate(dd, s.ptr(), constraint);
  if (bdd_is_false(dd, s.get())) {
    StreamMgr_print_error(streams, "The set of initial states is EMPTY. No state can be chosen.\n");
    return -1;
  }
  Held chosen(dd, Simulate_ChooseOneState(env, fsm, s.get(), mode, display_all));
  // Also reached when an interactive choice is abandoned. Nothing has been registered or stored by
  // then, so the earlier simulation state remains.
  if (chosen.get() == nullptr || bdd_is_false(dd, chosen.get())) {
    StreamMgr_print_error(streams, "Chosen state is the EMPTY set. No state has been chosen.\n");
    return -1;
  }
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  SexpFsm_ptr sexp = MarvoEnv_get_sexp_fsm(env);
  SimulateState_set_in_env(env, chosen.get(),
                           TraceLabel_create(MarvoEnv_get_node_mgr(env), TraceMgr_get_size(traces), 0));
  Trace_ptr trace = Trace_create(SexpFsm_get_symb_table(sexp), "Simulation Trace", TRACE_TYPE_SIMULATION,
                                 SexpFsm_get_symbols_list(sexp), false);
  Mc_trace_step_put_state_from_bdd(trace, Trace_first_iter(trace), enc, chosen.get());
  const int n = TraceMgr_register_trace(traces, trace);
  TraceMgr_set_current_trace_number(traces, n);
  return n;
}

int Simulate_pick_state(MarvoEnv_ptr env, TraceLabel label, int mode, bool display_all, bool print_trace,
                        bdd_handle constraint) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  int n = -1;
  // With a label, the start is taken from a stored trace, so mode, display_all and constraint play
  // no part. Without one, a state is chosen among the initial states.
  if (label != TRACE_LABEL_INVALID) {
    TraceIter step = nullptr;
    n = copy_trace_to_label(env, label, &step);
    Trace_ptr from = TraceMgr_get_trace_at_index(traces, TraceLabel_get_trace(label));
    BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
    DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
    // Read from the original trace, because step is an iterator into that one and not into the
    // copy.
    Held state(dd, TraceUtils_fetch_as_bdd(from, step, SECTS_STATE_ALL, enc));
    SimulateState_set_in_env(
        env, state.get(),
        TraceLabel_create(MarvoEnv_get_node_mgr(env), n, TraceMgr_get_abs_index_from_label(traces, label)));
  } else {
    n = Simulate_CmdPickOneState(env, MarvoEnv_get_bdd_fsm(env), mode, display_all, constraint);
  }
  // Only the choice among initial states can answer -1, and its own message is already out; this
  // adds which of the two causes applies.
  if (n == -1) {
    StreamMgr_print_error(streams, constraint != nullptr ? "No trace: constraint and initial state are inconsistent\n"
                                                         : "No trace: initial state is inconsistent\n");
    return 1;
  }
  if (print_trace) {
    TraceOpt_ptr topts = TraceOpt_create_from_env(env);
    // Either branch has just registered its trace as the last one, so size less one is its index.
    TraceMgr_execute_plugin(traces, topts, TraceMgr_get_default_plugin(traces), TraceMgr_get_size(traces) - 1);
    TraceOpt_destroy(topts);
  }
  return 0;
}

TraceLabel Simulate_get_new_trace_no_from_label(MarvoEnv_ptr env, TraceMgr_ptr traces, const char* text,
                                                int* trace_no) {
  TraceLabel label = TraceLabel_create_from_string(MarvoEnv_get_node_mgr(env), text);
  // The text may fail to parse, or parse into a label that names no stored state. Both are refused
  // before anything is copied, so a bad label registers no trace.
  if (label == TRACE_LABEL_INVALID || !TraceMgr_is_label_valid(traces, label)) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Label \"%s\" is invalid\n", text);
    *trace_no = -1;
    return TRACE_LABEL_INVALID;
  }
  TraceIter step = nullptr;
  *trace_no = copy_trace_to_label(env, label, &step);
  // The label returned is the one typed, which points into the old trace. The new trace is known
  // to the caller only through trace_no.
  return label;
}

// Leaves the labelled trace untouched and goes on in a copy that ends at the label, so the old run
// is still there in full. The label is used without a check, so callers must have validated it.
int Simulate_goto_state(MarvoEnv_ptr env, TraceLabel label) {
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  TraceIter step = nullptr;
  Trace_ptr from = TraceMgr_get_trace_at_index(traces, TraceLabel_get_trace(label));
  const int n = copy_trace_to_label(env, label, &step);
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  Held state(dd, TraceUtils_fetch_as_bdd(from, step, SECTS_STATE_ALL, enc));
  const int index = TraceMgr_get_abs_index_from_label(traces, label);
  // The new label joins the index of the copy with the position in the old trace. The two agree
  // because the copy keeps the states from the start up to the label.
  SimulateState_set_in_env(env, state.get(), TraceLabel_create(MarvoEnv_get_node_mgr(env), n, index));
  StreamMgr_print_output(streams, "The current state for new trace is:\n");
  StreamMgr_print_output(streams, "-> State %d.%d <-\n", n + 1, index + 1);
  print_sexp_state(env, state.get());
  return 0;
}

// Fails only when no state has ever been set. The numbers are printed from 1, as the user types
// them in labels.
int Simulate_print_current_state(MarvoEnv_ptr env, bool label_only) {
  SimulateState_ptr sim = sim_state_of(env);
  if (sim == nullptr) return 1;
  TraceLabel label = SimulateState_get_trace_label(sim);
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "Current state is %d.%d\n", TraceLabel_get_trace(label) + 1,
                         TraceLabel_get_state(label) + 1);
  if (!label_only) {
    bdd_handle s = SimulateState_get_bdd(sim);
    // Null when the state was stored without a valid label; then only the line with the numbers
    // appears. The handle is a reference of its own and is freed after printing.
    if (s != nullptr) {
      print_sexp_state(env, s);
      bdd_free(MarvoEnv_get_dd_mgr(env), s);
    }
  }
  return 0;
}

// ---- Package ------------------------------------------------------------------

void Simulate_Pkg_init(MarvoEnv_ptr) {}

void Simulate_Pkg_quit(MarvoEnv_ptr env) {
  if (MarvoEnv_has_value(env, ENV_SIMULATE_STATE)) {
    // Taken out of the environment first and destroyed afterwards, so the environment does not
    // hold a pointer to a dead object. There may be nothing to remove, as the state is created
    // only when one is first picked.
    SimulateState_destroy(static_cast<SimulateState_ptr>(MarvoEnv_remove_value(env, ENV_SIMULATE_STATE)));
  }
}
