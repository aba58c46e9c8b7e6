// Variables, formulas, layers, problem files and timers of the
// quantifier-elimination front end.
#include "extension/core/qe/utils/qeUtils.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/TimerBench.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/OutputFile.h"

namespace {

// Finds the variables of expressions, tells formulas from terms, writes quantified problems to
// numbered files and keeps named timers. The collectors share one leaf walker; the search for free
// variables follows the formula structure itself and turns to that walker once it reaches terms.
// File output takes its number from the environment and advances it only after a file has been
// committed. Timers and snapshot lists also live in the environment under their names, so they
// must be initialised before use, and their quit functions release them.
bool is_constant_kind(int k) {
  return k == FALSE || k == TRUE || k == NUMBER || (k >= NUMBER_UNSIGNED_WORD && k <= NUMBER_EXP);
}

// Leaves are handed over whole: next(x), x[3] and a.b are single leaves.
bool is_leaf_kind(int k) {
  // Constants count as leaves as well, so a visitor that wants variables has to filter them out
  // with leaf_is_variable.
  return k == ATTIME || k == ARRAY || k == FALSE || k == TRUE || k == ATOM || k == NUMBER || k == NEXT ||
         k == SMALLINIT || k == DOT || k == BIT || (k >= NUMBER_UNSIGNED_WORD && k <= NUMBER_EXP);
}

// Indexed, timed and next-state leaves count as variables by their kind alone. A plain or dotted
// name counts only if the symbol table knows it as a variable, which leaves out defines and other
// names.
bool leaf_is_variable(MarvoEnv_ptr env, node_ptr leaf) {
  const int k = node_get_type(leaf);
  if (k == ATTIME || k == ARRAY || k == NEXT || k == SMALLINIT || k == BIT) return true;
  if (is_constant_kind(k)) return false;
  if (k == ATOM || k == DOT) return SymbTable_is_symbol_var(MarvoEnv_get_symb_table(env), leaf);
  // A kind no leaf has: an error of the call, not a stop of the process.
  ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(env), leaf,
                       "[leaf_is_variable] unhandled node (type: %d): ", node_get_type(leaf));
}

// Recurses into the left operand and loops on the right one, so a long list or a right-nested
// chain does not deepen the stack. Leaves are visited from left to right, repeated ones each time.
template <typename Visit>
void walk_leaves(node_ptr e, Visit& visit) {
  while (e != Nil) {
    const int k = node_get_type(e);
    // Must come before the descent: a leaf such as a.b has operands of its own, which would
    // otherwise be visited as separate names.
    if (is_leaf_kind(k)) {
      visit(e);
      return;
    }
    // The left operand holds a condition with its value, the right one the rest of the chain. A
    // FAILURE there only closes the chain and has no variables to visit.
    if (k == CASE) {
      walk_leaves(car(e), visit);
      if (cdr(e) != Nil && node_get_type(cdr(e)) == FAILURE) return;
      e = cdr(e);
      continue;
    }
    if (k == FAILURE) return;
    // Only the right operand is walked, so a name on the left is not reported as a leaf.
    if (k == NFUNCTION) {
      e = cdr(e);
      continue;
    }
    walk_leaves(car(e), visit);
    e = cdr(e);
  }
}

// Set_AddMember returns the set to go on with, so its result is stored back through into. A
// variable met twice is held once.
void add_variables(MarvoEnv_ptr env, node_ptr e, Set_t* into) {
  auto visit = [&](node_ptr leaf) {
    if (leaf_is_variable(env, leaf)) *into = Set_AddMember(*into, leaf);
  };
  walk_leaves(e, visit);
}

// Adds to the set what is free in f. Connectives recurse, while operands that are terms go to
// add_variables.
void free_variables(MarvoEnv_ptr env, node_ptr f, Set_t* into) {
  if (f == Nil) return;
  switch (node_get_type(f)) {
    case EXIST: {
      // The body gets a set of its own, so that removing the bound variables cannot drop one that
      // is free elsewhere. For x > 0 & (exists x : x < y), into already has x; the body gives {x,
      // y}, loses x, and the union is {x, y}.
      Set_t body = Set_MakeEmpty();
      free_variables(env, cdr(f), &body);
      for (node_ptr l = car(f); l != Nil; l = cdr(l)) body = Set_RemoveMember(body, car(l));
      *into = Set_Union(*into, body);
      // The union has taken over the members, and the temporary set is released here.
      Set_ReleaseSet(body);
      return;
    }
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
      free_variables(env, car(f), into);
      free_variables(env, cdr(f), into);
      return;
    case NOT:
      free_variables(env, car(f), into);
      return;
    case EQDEF:
    case EQUAL:
    case NOTEQUAL:
      // The left side decides for both. Formulas may contain quantifiers and need the recursion;
      // terms such as x + 1 only need their leaves.
      if (qe_is_formula(env, car(f))) {
        free_variables(env, car(f), into);
        free_variables(env, cdr(f), into);
      } else {
        add_variables(env, car(f), into);
        add_variables(env, cdr(f), into);
      }
      return;
    case LT:
    case GT:
    case LE:
    case GE:
      add_variables(env, car(f), into);
      add_variables(env, cdr(f), into);
      return;
    case SETIN:
    case CAST_BOOL:
      add_variables(env, car(f), into);
      return;
    case FALSE:
    case TRUE:
      return;
    case ATOM:
      if (SymbTable_is_symbol_var(MarvoEnv_get_symb_table(env), f)) *into = Set_AddMember(*into, f);
      return;
    case ARRAY:
    case NEXT:
    case DOT:
    case BIT:
      *into = Set_AddMember(*into, f);
      return;
    case CASE:
      // Each link carries its condition in car(car(c)) and its value in cdr(car(c)). The loop
      // stops at the first node that is not a CASE, such as the closing FAILURE.
      for (node_ptr c = f; c != Nil && node_get_type(c) == CASE; c = cdr(c)) {
        free_variables(env, car(car(c)), into);
        free_variables(env, cdr(car(c)), into);
      }
      return;
    default:
      ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(env), f,
                           "qe_get_free_variables: unhandled node (type: %d): ", node_get_type(f));
  }
}

// The integer stored under "qe.output_idx".
int output_index(MarvoEnv_ptr env) {
  // Without a stored value, numbering starts at 1, just as after qe_output_init.
  if (!MarvoEnv_has_value(env, QE_OUTPUT_IDX)) return 1;
  return static_cast<int>(reinterpret_cast<std::intptr_t>(MarvoEnv_get_value(env, QE_OUTPUT_IDX)));
}
// The number is kept in the pointer value itself, so there is nothing to allocate or free;
// output_index reverses the casts.
void set_output_index(MarvoEnv_ptr env, int index) {
  MarvoEnv_set_or_replace_value(env, QE_OUTPUT_IDX, reinterpret_cast<void*>(static_cast<std::intptr_t>(index)));
}

// ---- Timers ------------------------------------------------------------------

struct MultiLapTimer {
  TimerBench_ptr timer;            // the CPU stopwatch, owned
  std::vector<std::int64_t> laps;  // milliseconds of each lap
  std::int64_t last_total = 0;     // the stopwatch's total at the last lap
};

// Holds copies, so later laps or a reset of the timer leave it unchanged.
struct Snapshot {
  std::int64_t total;              // the timer's total, in milliseconds, when taken
  std::vector<std::int64_t> laps;  // a copy of its laps then
};

// Does not check the entry: the name must have been set up by Qe_utils_init_mtimer. Plain timers
// share the same name space but store a bare stopwatch, which this cast would misread.
MultiLapTimer* mtimer(MarvoEnv_ptr env, const char* name) {
  return static_cast<MultiLapTimer*>(MarvoEnv_get_value(env, name));
}

// Turns the running total into the length of one lap. Totals of 120 and then 200 ms give laps of
// 120 and 80, so the laps add up to last_total. Callers stop the stopwatch first.
void close_lap(MultiLapTimer* t) {
  const std::int64_t total = TimerBench_get_time(t->timer);
  t->laps.push_back(total - t->last_total);
  t->last_total = total;
}

}  // namespace

// May return null, which qe_commit_language takes to mean that there are no layers.
const std::vector<std::string>* qe_get_layer_names(MarvoEnv_ptr env) {
  return SymbTable_get_class_layer_names(MarvoEnv_get_symb_table(env), QE_LAYER_CLASS);
}

void qe_commit_language(MarvoEnv_ptr env, BaseEnc_ptr encoder) {
  const std::vector<std::string>* names = qe_get_layer_names(env);
  if (names == nullptr) return;
  for (const std::string& name : *names) {
    // Layers the encoder already has are passed over, so the call can be repeated after new layers
    // appear.
    if (!BaseEnc_layer_occurs(encoder, name.c_str())) BaseEnc_commit_layer(encoder, name.c_str());
  }
}

// Includes variables bound by a quantifier, and holds x and next(x) as two members. The caller
// releases the set.
Set_t qe_get_variables(MarvoEnv_ptr env, node_ptr expr) {
  Set_t result = Set_MakeEmpty();
  add_variables(env, expr, &result);
  return result;
}

// Unlike qe_get_variables, leaves out a variable where a quantifier binds it. The caller releases
// the set.
Set_t qe_get_free_variables(MarvoEnv_ptr env, node_ptr formula) {
  Set_t result = Set_MakeEmpty();
  free_variables(env, formula, &result);
  return result;
}

// Builds no set, so the consumer is called once per occurrence: x + x reports x twice.
void qe_visit_variables(MarvoEnv_ptr env, node_ptr expr, QeVariableConsumer consumer, void* data) {
  auto visit = [&](node_ptr leaf) {
    if (leaf_is_variable(env, leaf)) consumer(data, leaf);
  };
  walk_leaves(expr, visit);
}

// Judges by the top node where that is enough and looks deeper only for wrappers, names and CASE.
// Nil is not a formula.
bool qe_is_formula(MarvoEnv_ptr env, node_ptr e) {
  if (e == Nil) return false;
  switch (node_get_type(e)) {
    case EQDEF:
    case FALSE:
    case TRUE:
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
    case NOT:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN:
    case CAST_BOOL:
    case EXIST:
      return true;
    case ATTIME:
    case NEXT:
    case SMALLINIT:
      return qe_is_formula(env, car(e));
    case ARRAY:
    case ATOM:
    case DOT:
    case BIT:
      // A variable is a formula if its type is boolean. A define is judged by its flattened body,
      // and another name, such as a symbolic constant, is not a formula.
      if (SymbTable_is_symbol_var(MarvoEnv_get_symb_table(env), e))
        return SymbTable_is_symbol_bool_var(MarvoEnv_get_symb_table(env), e);
      if (SymbTable_is_symbol_define(MarvoEnv_get_symb_table(env), e)) {
        return qe_is_formula(env, SymbTable_get_define_flatten_body(MarvoEnv_get_symb_table(env), e));
      }
      return false;
    case CASE:
      if (node_get_type(car(e)) == FAILURE) return true;
      // The value of the first branch stands for the whole CASE; later branches are not examined.
      return qe_is_formula(env, cdr(car(e)));
    default:
      return false;
  }
}

// Nil counts as quantifier-free. The descent stops at the first EXIST it reaches.
bool qe_is_quantifier_free_formula(MarvoEnv_ptr env, node_ptr f) {
  if (f == Nil) return true;
  switch (node_get_type(f)) {
    case ATTIME:
    case NOT:
    case NEXT:
    case SMALLINIT:
      return qe_is_quantifier_free_formula(env, car(f));
    case EQDEF:
    case EQUAL:
    case NOTEQUAL:
      // An equality between terms, such as x + 1 = y, is accepted without descending; only
      // formulas on its sides are searched.
      if (!qe_is_formula(env, car(f))) return true;
      return qe_is_quantifier_free_formula(env, car(f)) && qe_is_quantifier_free_formula(env, cdr(f));
    case CASE:
      if (!qe_is_quantifier_free_formula(env, car(car(f))) || !qe_is_quantifier_free_formula(env, cdr(car(f)))) {
        return false;
      }
      // The rest of the chain is checked by the same function, one link at a time, until FAILURE
      // closes it.
      return node_get_type(cdr(f)) == FAILURE || qe_is_quantifier_free_formula(env, cdr(f));
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
      return qe_is_quantifier_free_formula(env, car(f)) && qe_is_quantifier_free_formula(env, cdr(f));
    case EXIST:
      return false;
    default:
      // Leaves, relations and casts hold no quantifier.
      return true;
  }
}

void qe_output_init(MarvoEnv_ptr env) { set_output_index(env, 1); }

void qe_output_quit(MarvoEnv_ptr env) {
  // The test allows a quit without an index stored, and a second quit does nothing.
  if (MarvoEnv_has_value(env, QE_OUTPUT_IDX)) MarvoEnv_remove_value(env, QE_OUTPUT_IDX);
}

// Quantifies each variable of the formula that is not in kept. With x, y and z in the formula and
// x and z kept, the result is exists y : formula. If nothing is left to quantify, the EXIST node
// remains, with an empty list.
node_ptr qe_allsmt_to_qformula(MarvoEnv_ptr env, Set_t kept, node_ptr formula) {
  Set_t vars = qe_get_variables(env, formula);
  node_ptr list = Nil;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  std::vector<node_ptr> quantified;
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(vars, it));
    if (!Set_IsMember(kept, v)) quantified.push_back(v);
  }
  // Each cons puts its variable in front, so going backwards leaves the list in the order of the
  // set.
  for (auto it = quantified.rbegin(); it != quantified.rend(); ++it) list = NodeMgr_cons(nodes, *it, list);
  Set_ReleaseSet(vars);
  return NodeMgr_find_node(nodes, EXIST, list, formula);
}

void qe_output_allsmt(MarvoEnv_ptr env, Set_t kept, node_ptr formula) {
  qe_output_qformula(env, qe_allsmt_to_qformula(env, kept, formula));
}

void qe_output_qformula(MarvoEnv_ptr env, node_ptr formula) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  // An unregistered option, a null value or an empty directory turns the output off; the formula
  // is then dropped without a message.
  if (!OptsHandler_is_option_registered(opts, QE_OUTPUT_DIR)) return;
  const char* dir = OptsHandler_get_string_option_value(opts, QE_OUTPUT_DIR);
  if (dir == nullptr || *dir == '\0') return;
  char index[16];
  // Pads to three digits without cutting longer numbers: 7 gives qe007.aprob and 1000 gives
  // qe1000.aprob.
  std::snprintf(index, sizeof index, "%03d", output_index(env));
  const std::string path = std::string(dir) + "/qe" + index + ".aprob";
  // A new file only, moved into place when whole: an existing one, or a
  // link, is left as it is; a failed write is told.
  teld::OutputBatch batch;
  std::FILE* file = batch.open(path.c_str(), teld::OutputMode::kNew);
  if (file == nullptr) return;
  qe_write_aprob_file(env, formula, file);
  if (!batch.commit()) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error: output file %s cannot be written: %s\n", path.c_str(),
                          batch.failure().c_str());
    return;
  }
  // Reached only after a successful commit, so a failed write leaves its number for the next
  // attempt.
  set_output_index(env, output_index(env) + 1);
}

void qe_write_aprob_file(MarvoEnv_ptr env, node_ptr formula, std::FILE* file) {
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  // Takes bound variables as well as free ones, so the names under a quantifier are declared too.
  Set_t vars = qe_get_variables(env, formula);
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(vars, it));
    // next(x) is a use of x and not a name of its own, so it gets no declaration.
    if (node_get_type(v) == NEXT) continue;
    std::fprintf(file, "VAR ");
    print_node(printer, file, v);
    std::fprintf(file, " : ");
    SymbType_print(SymbTable_get_var_type(MarvoEnv_get_symb_table(env), v), printer, file);
    std::fprintf(file, ";\n");
  }
  Set_ReleaseSet(vars);
  std::fprintf(file, "\nABSTRACT\n");
  print_node(printer, file, formula);
  std::fprintf(file, ";");
}

// The name serves both as the key in the environment and as the stopwatch's name. The record stays
// allocated until Qe_utils_quit_mtimer.
void Qe_utils_init_mtimer(MarvoEnv_ptr env, const char* name) {
  auto* t = new MultiLapTimer;
  t->timer = TimerBench_create(name);
  MarvoEnv_set_value(env, name, t);
}

void Qe_utils_quit_mtimer(MarvoEnv_ptr env, const char* name) {
  if (!MarvoEnv_has_value(env, name)) return;
  auto* t = static_cast<MultiLapTimer*>(MarvoEnv_remove_value(env, name));
  // The record holds only a pointer to the stopwatch, so deleting the record alone would leak it.
  TimerBench_destroy(t->timer);
  delete t;
}

void Qe_utils_start_mtimer(MarvoEnv_ptr env, const char* name) { TimerBench_start(mtimer(env, name)->timer); }

// The stopwatch is halted while the lap is read and runs again afterwards. Called on a stopped
// timer, this also starts it.
void Qe_utils_lap_mtimer(MarvoEnv_ptr env, const char* name) {
  MultiLapTimer* t = mtimer(env, name);
  if (TimerBench_is_running(t->timer)) TimerBench_stop(t->timer);
  close_lap(t);
  TimerBench_start(t->timer);
}

// Closes the last lap. Stopping again without a start in between adds a lap of 0 ms, because the
// total has not moved.
void Qe_utils_stop_mtimer(MarvoEnv_ptr env, const char* name) {
  MultiLapTimer* t = mtimer(env, name);
  if (TimerBench_is_running(t->timer)) TimerBench_stop(t->timer);
  close_lap(t);
}

void Qe_utils_reset_mtimer(MarvoEnv_ptr env, const char* name) {
  MultiLapTimer* t = mtimer(env, name);
  TimerBench_reset(t->timer);
  t->laps.clear();
  // Has to go back to zero with the stopwatch; otherwise the next lap would come out too small or
  // negative.
  t->last_total = 0;
}

// Laps are numbered from 1. Time since the last closed lap has no line of its own.
void Qe_utils_print_mtimer(MarvoEnv_ptr env, const char* name, std::FILE* file) {
  MultiLapTimer* t = mtimer(env, name);
  std::fprintf(file, "MTIMER %s # tot # %ld ms\n", name, static_cast<long>(TimerBench_get_time(t->timer)));
  for (std::size_t i = 0; i < t->laps.size(); ++i) {
    std::fprintf(file, "MTIMER %s # lap %d # %ld ms\n", name, static_cast<int>(i + 1), static_cast<long>(t->laps[i]));
  }
}

// The list is stored under its own name, which must differ from those of the timers.
void Qe_utils_init_mtimer_snapshot(MarvoEnv_ptr env, const char* list) {
  MarvoEnv_set_value(env, list, new std::vector<Snapshot>);
}

// Both the timer and the list must have been initialised. The timer is only read and keeps its
// state.
void Qe_utils_take_mtimer_snapshot(MarvoEnv_ptr env, const char* timer, const char* list) {
  MultiLapTimer* t = mtimer(env, timer);
  static_cast<std::vector<Snapshot>*>(MarvoEnv_get_value(env, list))
      ->push_back(Snapshot{TimerBench_get_time(t->timer), t->laps});
}

void Qe_utils_print_mtimer_snapshot(MarvoEnv_ptr env, const char* list, std::FILE* file) {
  const auto* snapshots = static_cast<std::vector<Snapshot>*>(MarvoEnv_get_value(env, list));
  for (std::size_t k = 0; k < snapshots->size(); ++k) {
    const Snapshot& s = (*snapshots)[k];
    // Snapshots are told apart by a number from 1 after the list's name, so the second one of list
    // s prints as s.2.
    std::fprintf(file, "MTIMER %s.%d # tot # %ld ms\n", list, static_cast<int>(k + 1), static_cast<long>(s.total));
    for (std::size_t i = 0; i < s.laps.size(); ++i) {
      std::fprintf(file, "MTIMER %s.%d # lap %d # %ld ms\n", list, static_cast<int>(k + 1), static_cast<int>(i + 1),
                   static_cast<long>(s.laps[i]));
    }
  }
}

void Qe_utils_quit_mtimer_snapshot(MarvoEnv_ptr env, const char* list) {
  if (!MarvoEnv_has_value(env, list)) return;
  delete static_cast<std::vector<Snapshot>*>(MarvoEnv_remove_value(env, list));
}

// Stores the bare stopwatch, without laps; only the plain timer functions may be used with this
// name.
void Qe_utils_init_timer(MarvoEnv_ptr env, const char* name) { MarvoEnv_set_value(env, name, TimerBench_create(name)); }

void Qe_utils_quit_timer(MarvoEnv_ptr env, const char* name) {
  if (!MarvoEnv_has_value(env, name)) return;
  TimerBench_destroy(static_cast<TimerBench_ptr>(MarvoEnv_remove_value(env, name)));
}

void Qe_utils_start_timer(MarvoEnv_ptr env, const char* name) {
  TimerBench_start(static_cast<TimerBench_ptr>(MarvoEnv_get_value(env, name)));
}

void Qe_utils_stop_timer(MarvoEnv_ptr env, const char* name) {
  auto t = static_cast<TimerBench_ptr>(MarvoEnv_get_value(env, name));
  // Stopping a timer that is not running is allowed and changes nothing.
  if (TimerBench_is_running(t)) TimerBench_stop(t);
}

void Qe_utils_reset_timer(MarvoEnv_ptr env, const char* name) {
  TimerBench_reset(static_cast<TimerBench_ptr>(MarvoEnv_get_value(env, name)));
}

void Qe_utils_print_timer(MarvoEnv_ptr env, const char* name, std::FILE* file) {
  const char* input = get_input_file(MarvoEnv_get_opts_handler(env));
  std::string base = input != nullptr ? input : "";
  // Only the last part of the path is printed: models/a.smv becomes a.smv. Without an input file
  // the name is empty.
  const std::size_t slash = base.find_last_of('/');
  if (slash != std::string::npos) base = base.substr(slash + 1);
  std::fprintf(file, "%s # %ld \n", base.c_str(),
               static_cast<long>(TimerBench_get_time(static_cast<TimerBench_ptr>(MarvoEnv_get_value(env, name)))));
}

// Takes at most one option, -w or -a, followed by a file name. Returns 0 on success and 1 on bad
// usage or a file error.
int Qe_utils_cmd_benchmark(QeBenchmarkPrinter printer, void* data, int argc, const char** argv) {
  const char* file_name = nullptr;
  char mode = 0;
  const char* command = argc > 0 && argv != nullptr ? argv[0] : "";
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // The comparisons stop at the terminator, so an empty argument or a lone dash is not read past
    // its end.
    const bool option = a[0] == '-' && a[1] != '\0' && a[2] == '\0';
    // A second option fails the mode test, and an option at the end fails the count test; both are
    // bad usage.
    if (option && (a[1] == 'w' || a[1] == 'a') && mode == 0 && i + 1 < argc) {
      mode = a[1];
      file_name = argv[++i];
      continue;
    }
    std::fprintf(stderr, "Bad usage of %s.\n", command);
    return 1;
  }
  // Runs before the file is opened, so the result is on standard output even if the file fails.
  // With a file name, the printer runs twice and must give the same data again.
  printer(data, stdout);
  if (file_name != nullptr) {
    // -w writes a new file beside its place and moves it in when closed;
    // -a appends. Neither goes through a symbolic link.
    teld::OutputOpen why;
    std::FILE* f = mode == 'w' ? teld::fopen_staged(file_name, teld::OutputMode::kReplace, {}, &why)
                               : teld::fopen_output_file(file_name, teld::OutputMode::kAppend, {}, &why);
    if (f == nullptr) {
      std::fprintf(stderr, "Error: output file %s cannot be written: %s\n", file_name, why.error.c_str());
      return 1;
    }
    printer(data, f);
    // The stream's state has to be read before fclose, after which f may no longer be used.
    const bool written = std::fflush(f) == 0 && std::ferror(f) == 0;
    // fclose stands first in the condition, so the file is closed even when an earlier write has
    // failed.
    if (std::fclose(f) != 0 || !written) {
      std::fprintf(stderr, "Error: output file %s cannot be written: %s\n", file_name, std::strerror(errno));
      return 1;
    }
  }
  return 0;
}
