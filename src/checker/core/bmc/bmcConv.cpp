// Booleanised expressions to BEs and back, and BE models to symbolic
// assignments.
#include "checker/core/bmc/bmcConv.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/bool/BitValues.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/wff.h"
#include "extension/core/rbc/rbc.h"

namespace {

// ---- Expressions to BEs ----------------------------------------------------------

// The conversion of one expression. Frames of an explicit stack stand for
// the sub-expressions being converted, so that the depth of an expression
// (long AND chains of machine sections) never bounds the conversion. A
// frame's time is -1 for the untimed conversion, which alone uses and fills
// the cache, and the time of the enclosing ATTIME otherwise.
struct Bexp2BeFrame {
  node_ptr e;
  int time;
  // What to do when the frame is next on top of the stack, that is, once the child pushed last has
  // left its result.
  int stage;
  // Holds the converted condition of a CASE while its value and its rest are converted; null in
  // other frames and when the condition is constant.
  be_ptr cond;
};

// A stage names what is already done for a frame. An AND goes from ENTER to BINARY_RIGHT_DONE to
// COMBINE; a CASE with a constant condition goes from CASE_COND_DONE straight to FORWARD.
enum Bexp2BeStage {
  STAGE_ENTER = 0,
  STAGE_BINARY_RIGHT_DONE = 1,
  STAGE_COMBINE = 2,
  STAGE_CASE_COND_DONE = 3,
  STAGE_CASE_VALUE_DONE = 4,
  STAGE_CASE_REST_DONE = 5,
  STAGE_FORWARD = 6,  // the result of the one child is the node's
};

// Works with two stacks: frames_ holds the pending work and results_ the finished BEs. Each frame,
// once removed, has left exactly one result, and the pops in step and combine depend on that. An
// object serves one conversion.
class Bexp2Be {
 public:
  explicit Bexp2Be(BeEnc_ptr enc)
      : enc_(enc),
        be_(BeEnc_get_be_manager(enc)),
        env_(ENV_OBJ_GET_ENV(enc)),
        errmgr_(MarvoEnv_get_error_mgr(env_)),
        st_(BaseEnc_get_symb_table(BASE_ENC(enc))),
        exprs_(MarvoEnv_get_expr_mgr(env_)),
        cache_(SymbTable_get_handled_hash_ptr(st_, "bcbh", nullptr, nullptr, nullptr, nullptr,
                                              SymbTable_clear_handled_remove_action_hash, nullptr)) {}

  // What this conversion added to the cache is taken out again unless it
  // ran to its end: a report unwinds through here.
  ~Bexp2Be() {
    // The cache belongs to the symbol table and outlives this object, so entries of a completed
    // conversion stay for later ones.
    if (committed_) return;
    // A key is inserted only after a failed lookup, so this never takes out an entry made by an
    // earlier conversion.
    for (node_ptr key : inserted_) remove_assoc(cache_, key);
  }

  // Converts root without a time. The flag is set only after the last frame is gone, so an error
  // raised in any step leaves it false and the destructor rolls the cache back.
  be_ptr run(node_ptr root) {
    frames_.push_back({root, -1, STAGE_ENTER, nullptr});
    while (!frames_.empty()) step();
    committed_ = true;
    return results_.back();
  }

 private:
  void step() {
    const std::size_t top = frames_.size() - 1;
    // A copy, because push may reallocate frames_ and would leave a reference dangling. Changes of
    // stage or cond must therefore go through frames_[top]; written to f they would be lost.
    Bexp2BeFrame f = frames_[top];
    switch (f.stage) {
      case STAGE_ENTER:
        enter(top, f);
        return;
      case STAGE_BINARY_RIGHT_DONE:
        frames_[top].stage = STAGE_COMBINE;
        push(car(f.e), f.time);
        return;
      case STAGE_COMBINE:
        finish(f, combine(f.e));
        return;
      // The node has the shape ((condition, value), rest). With a constant condition only the
      // chosen branch is converted, so a FAILURE in the other branch, such as the one closing an
      // exhaustive case, raises no warning.
      case STAGE_CASE_COND_DONE: {
        be_ptr c = pop();
        if (Be_IsTrue(be_, c)) {
          frames_[top].stage = STAGE_FORWARD;
          push(cdr(car(f.e)), f.time);
        } else if (Be_IsFalse(be_, c)) {
          frames_[top].stage = STAGE_FORWARD;
          push(cdr(f.e), f.time);
        } else {
          frames_[top].cond = c;
          frames_[top].stage = STAGE_CASE_VALUE_DONE;
          push(cdr(car(f.e)), f.time);
        }
        return;
      }
      case STAGE_CASE_VALUE_DONE:
        frames_[top].stage = STAGE_CASE_REST_DONE;
        push(cdr(f.e), f.time);
        return;
      case STAGE_CASE_REST_DONE: {
        // The rest was converted after the value, so it lies on top and is popped first.
        be_ptr rest = pop();
        be_ptr value = pop();
        finish(f, Be_Ite(be_, f.cond, value, rest));
        return;
      }
      case STAGE_FORWARD:
        finish(f, pop());
        return;
      default:
        error_unreachable_code();
    }
  }

  void enter(std::size_t top, const Bexp2BeFrame& f) {
    // Nil counts as true, the neutral element of AND, so the end of a CONS list adds nothing to
    // the conjunction.
    if (f.e == Nil) {
      frames_.pop_back();
      results_.push_back(Be_Truth(be_));
      return;
    }
    // The cache key is the expression alone. Under an ATTIME the same expression gives different
    // BEs at times 2 and 3, so timed frames must not look here.
    if (f.time < 0) {
      if (void* known = find_assoc(cache_, f.e)) {
        frames_.pop_back();
        results_.push_back(static_cast<be_ptr>(known));
        return;
      }
    }
    switch (node_get_type(f.e)) {
      case ASSIGN:
      case IFF:
      case EQUAL:
      case AND:
      case CONS:
      case OR:
      case IMPLIES:
      case XOR:
      case XNOR:
        // The right child is converted before the left one.
        frames_[top].stage = STAGE_BINARY_RIGHT_DONE;
        push(cdr(f.e), f.time);
        return;
      case NOT:
        frames_[top].stage = STAGE_COMBINE;
        push(car(f.e), f.time);
        return;
      case CASE:
      case IFTHENELSE:
        frames_[top].stage = STAGE_CASE_COND_DONE;
        push(car(car(f.e)), f.time);
        return;
      case ATTIME:
        // An ATTIME inside another one is refused, as a frame carries just one time.
        if (f.time >= 0) unexpected(f);
        frames_[top].stage = STAGE_FORWARD;
        // Only the child gets the time. The ATTIME frame itself stays untimed, so its result is
        // cached under the ATTIME node, which includes the time in its key.
        push(car(f.e), ExprMgr_attime_get_time(exprs_, f.e));
        return;
      default:
        finish(f, leaf(f));
        return;
    }
  }

  // Takes the operands of e off results_ and joins them; CONS is treated as AND, so a list of
  // expressions means their conjunction.
  be_ptr combine(node_ptr e) {
    if (node_get_type(e) == NOT) return Be_Not(be_, pop());
    // The left operand was converted last and so comes off first. For a -> b the stack holds b
    // below a; swapping these two pops would yield b -> a.
    be_ptr left = pop();
    be_ptr right = pop();
    switch (node_get_type(e)) {
      case ASSIGN:
      case IFF:
      case EQUAL:
        return Be_Iff(be_, left, right);
      case AND:
      case CONS:
        return Be_And(be_, left, right);
      case OR:
        return Be_Or(be_, left, right);
      case IMPLIES:
        return Be_Implies(be_, left, right);
      case XOR:
        return Be_Xor(be_, left, right);
      case XNOR:
        return Be_Not(be_, Be_Xor(be_, left, right));
      default:
        error_unreachable_code();
    }
  }

  // Converts nodes that push no child. The branches without a return end in calls that raise an
  // error.
  be_ptr leaf(const Bexp2BeFrame& f) {
    node_ptr e = f.e;
    switch (node_get_type(e)) {
      case TRUE:
        return Be_Truth(be_);
      case FALSE:
        return Be_Falsity(be_);
      // Only 0 and 1 have a boolean meaning here; another number is an internal error.
      case NUMBER: {
        const int value = node_get_int(e);
        if (value == 0) return Be_Falsity(be_);
        if (value == 1) return Be_Truth(be_);
        ErrorMgr_internal_error(errmgr_, "%s: Unexpected number value [%d]\n", where(f), value);
      }
      // The three named kinds only warn, and the node then stands for true. In the untimed
      // conversion that result is cached, so meeting the same node again does not repeat the
      // warning.
      case FAILURE:
        switch (ErrorMgr_failure_get_kind(errmgr_, e)) {
          case FAILURE_DIV_BY_ZERO:
            ErrorMgr_warning_possible_div_by_zero(errmgr_, e);
            break;
          case FAILURE_CASE_NOT_EXHAUSTIVE:
            ErrorMgr_warning_case_not_exhaustive(errmgr_, e);
            break;
          case FAILURE_ARRAY_OUT_OF_BOUNDS:
            ErrorMgr_warning_possible_array_out_of_bounds(errmgr_, e);
            break;
          default:
            ErrorMgr_report_failure_node(errmgr_, e);
        }
        return Be_Truth(be_);
      case NEXT: {
        // A frozen variable has one value for all times: its next value is
        // the variable itself. The time of an ATTIME does not apply here.
        node_ptr var = car(e);
        return untimed_var(SymbTable_is_symbol_frozen_var(st_, var) ? var : e, f);
      }
      case ARRAY:
      case DOT:
      case BIT:
        if (f.time >= 0) return BeEnc_name_to_timed(enc_, e, f.time);
        return untimed_var(e, f);
      case ATOM:
        ErrorMgr_internal_error(errmgr_, "Not DOT node as variable has been found!\n");
      case UNSIGNED_WORD:
        ErrorMgr_internal_error(errmgr_, "Words cannot be met in boolean expressions!\n");
      default:
        unexpected(f);
    }
  }

  // The null check turns a name unknown to the encoding into an error that prints the name, before
  // a null BE can reach an operator or the cache.
  be_ptr untimed_var(node_ptr name, const Bexp2BeFrame& f) {
    be_ptr var = BeEnc_name_to_untimed(enc_, name);
    if (var == nullptr) {
      print_node(MarvoEnv_get_sexp_printer(env_), error_stream(), name);
      ErrorMgr_internal_error(errmgr_, "\n%s: the variable has no BE variable\n", where(f));
    }
    return var;
  }

  [[noreturn]] void unexpected(const Bexp2BeFrame& f) {
    print_node(MarvoEnv_get_sexp_printer(env_), error_stream(), f.e);
    ErrorMgr_internal_error(errmgr_, "%s: Unexpected case value. Node type = %d\n", where(f), node_get_type(f.e));
  }

  // Picks the prefix of error messages, telling a conversion under an ATTIME from an untimed one.
  static const char* where(const Bexp2BeFrame& f) {
    return f.time >= 0 ? "bmc_apply_time_on_expr" : "bmc_conv_bexp2be_recur";
  }

  std::FILE* error_stream() { return StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env_)); }

  void push(node_ptr e, int time) { frames_.push_back({e, time, STAGE_ENTER, nullptr}); }
  be_ptr pop() {
    be_ptr r = results_.back();
    results_.pop_back();
    return r;
  }
  // Closes the top frame, which must be the one f was copied from, and hands its result to the
  // frame below. Only untimed results enter the cache, and each key is noted for a possible
  // rollback.
  void finish(const Bexp2BeFrame& f, be_ptr r) {
    if (f.time < 0) {
      insert_assoc(cache_, f.e, r);
      inserted_.push_back(f.e);
    }
    frames_.pop_back();
    results_.push_back(r);
  }

  BeEnc_ptr enc_;
  Be_Manager_ptr be_;
  MarvoEnv_ptr env_;
  ErrorMgr_ptr errmgr_;
  SymbTable_ptr st_;
  ExprMgr_ptr exprs_;
  hash_ptr cache_;
  std::vector<Bexp2BeFrame> frames_;
  std::vector<be_ptr> results_;
  // Keys added by this conversion, read only by the destructor.
  std::vector<node_ptr> inserted_;
  bool committed_ = false;
};

// ---- BEs to expressions ----------------------------------------------------------

// State of the walk over a circuit: results of the visited sub-circuits,
// innermost last.
struct Be2bexpDfsData {
  BeEnc_ptr enc;
  NodeMgr_ptr nodes;
  ErrorMgr_ptr errmgr;
  std::vector<node_ptr> stack;

  node_ptr pop() {
    node_ptr n = stack.back();
    stack.pop_back();
    return n;
  }
  node_ptr signed_node(node_ptr n, int sign) const { return sign != 0 ? Wff_make_not(nodes, n) : n; }
};

// Every occurrence of a shared sub-circuit is expanded: the formula is a
// tree.
int be2bexp_set(Rbc_t, void*, int) { return -1; }
// Nothing to do on the way down or between children: the formula is built in be2bexp_last, once
// the operands are on the stack.
void be2bexp_first(Rbc_t, void*, int) {}
void be2bexp_back(Rbc_t, void*, int) {}

// Replaces the operands on the stack by the formula of v, negated when sign is not zero. Operands
// were pushed left to right, so they are popped in reverse.
void be2bexp_last(Rbc_t v, void* arg, int sign) {
  auto* data = static_cast<Be2bexpDfsData*>(arg);
  if (Rbc_is_top(v)) {
    data->stack.push_back(sign != 0 ? Wff_make_falsity(data->nodes) : Wff_make_truth(data->nodes));
  } else if (Rbc_is_var(v)) {
    const int index = Rbc_GetVarIndex(v);
    int time = BeEnc_index_to_time(data->enc, index);
    // An untimed variable has a negative time and is written without next operators; a variable x
    // of time 2 becomes x under two of them.
    if (time < 0) time = 0;
    node_ptr name = BeEnc_index_to_name(data->enc, BeEnc_index_to_untimed_index(data->enc, index));
    data->stack.push_back(data->signed_node(Wff_make_opnext_times(data->nodes, name, time), sign));
  } else if (Rbc_is_and(v) || Rbc_is_iff(v)) {
    node_ptr right = data->pop();
    node_ptr left = data->pop();
    node_ptr n = NodeMgr_find_node(data->nodes, Rbc_is_and(v) ? AND : IFF, left, right);
    data->stack.push_back(data->signed_node(n, sign));
  } else if (Rbc_is_ite(v)) {
    // Be_Ite leaves if-then-else vertices in circuits (every CASE makes
    // them): (c AND t) OR (NOT c AND e).
    node_ptr e = data->pop();
    node_ptr t = data->pop();
    node_ptr c = data->pop();
    node_ptr n = NodeMgr_find_node(data->nodes, OR, NodeMgr_find_node(data->nodes, AND, c, t),
                                   NodeMgr_find_node(data->nodes, AND, Wff_make_not(data->nodes, c), e));
    data->stack.push_back(data->signed_node(n, sign));
  } else {
    ErrorMgr_internal_error(data->errmgr, "rbc had an invalid value.\n");
  }
}

// ---- BE models -------------------------------------------------------------------

// Rewrites an AND-list of literals over bits into equalities of scalar
// variables with their values and of other variables with TRUE or FALSE.
node_ptr and_list_to_scalars(BoolEnc_ptr bool_enc, NodeMgr_ptr nodes, ExprMgr_ptr exprs, node_ptr list) {
  // One entry per scalar variable met so far, in order of first appearance, collecting its bits
  // from wherever they stand in the list.
  std::vector<std::pair<node_ptr, BitValues_ptr>> scalars;
  node_ptr result = Nil;
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    node_ptr literal = car(l);
    const bool positive = node_get_type(literal) != NOT;
    node_ptr var = positive ? literal : car(literal);
    node_ptr scalar = BoolEnc_is_var_bit(bool_enc, var) ? BoolEnc_get_scalar_var_from_bit(bool_enc, var) : Nil;
    // A variable that is no bit, or is its own scalar variable, needs no decoding and goes to the
    // TRUE or FALSE branch.
    if (scalar != Nil && scalar != var) {
      BitValues_ptr values = nullptr;
      for (auto& s : scalars) {
        if (s.first == scalar) values = s.second;
      }
      if (values == nullptr) {
        values = BitValues_create(bool_enc, scalar);
        scalars.emplace_back(scalar, values);
      }
      BitValues_set(values, BoolEnc_get_index_from_bit(bool_enc, var), positive ? 1 : 0);
    } else {
      node_ptr value = positive ? ExprMgr_true(exprs) : ExprMgr_false(exprs);
      result = NodeMgr_new_node(nodes, AND, NodeMgr_find_node(nodes, EQUAL, var, value), result);
    }
  }
  // Values can be computed only now, when all literals have been read. With bit 0 positive and bit
  // 1 negated, the two literals become one equality with the value encoded by 1 and 0.
  for (auto& s : scalars) {
    node_ptr value = BoolEnc_get_value_from_var_bits(bool_enc, s.second);
    result = NodeMgr_new_node(nodes, AND, NodeMgr_find_node(nodes, EQUAL, s.first, value), result);
    BitValues_destroy(s.second);
  }
  // The input list is consumed: its cells are freed, so callers must replace their pointer by the
  // result, as Bmc_Conv_get_BeModel2SymbModel does.
  free_list(nodes, list);
  return result;
}

}  // namespace

// Each call uses a fresh converter, but all calls on one symbol table share the cache. A Nil
// expression gives true.
be_ptr Bmc_Conv_Bexp2Be(BeEnc_ptr enc, node_ptr bexp) {
  if (bexp == Nil) return Be_Truth(BeEnc_get_be_manager(enc));
  Bexp2Be conversion(enc);
  return conversion.run(bexp);
}

node_ptr Bmc_Conv_BexpList2BeList(BeEnc_ptr enc, node_ptr list) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(enc));
  std::vector<be_ptr> bes;
  // All conversions run before the first cell is made, so an error in one of them leaves no
  // partial list behind.
  for (node_ptr l = list; l != Nil; l = cdr(l)) bes.push_back(Bmc_Conv_Bexp2Be(enc, car(l)));
  node_ptr result = Nil;
  for (auto b = bes.rbegin(); b != bes.rend(); ++b) {
    // The car of a cell is a BE pointer in the guise of a node; code that walks or prints nodes
    // must not descend into it. Consing from the back keeps the order of the input.
    result = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(*b), result);
  }
  return result;
}

// Walks the circuit depth first and builds the formula bottom-up. As shared parts are expanded,
// time can grow exponentially: 10 levels that each use the level below twice visit the lowest one
// 1024 times.
node_ptr Bmc_Conv_Be2Bexp(BeEnc_ptr enc, be_ptr be) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  auto rbc = static_cast<RbcManager_ptr>(Be_Manager_GetSpecManager(mgr));
  auto f = static_cast<RbcEdge>(Be_Manager_Be2Spec(mgr, be));
  Be2bexpDfsData data{enc, MarvoEnv_get_node_mgr(env), MarvoEnv_get_error_mgr(env), {}};
  data.stack.reserve(10);
  RbcDfsFunctions fns = {be2bexp_set, be2bexp_first, be2bexp_back, be2bexp_last};
  Rbc_Dfs_clean_exported(f, rbc);
  Rbc_Dfs_exported(f, &fns, &data, rbc);
  // Every vertex pops its operands and pushes one formula, so the last entry is the formula of the
  // whole circuit.
  return data.stack.back();
}

// Sorts the literals of a model into AND-lists: one for the frozen variables and, for each time
// from 0 to k, one for states and one for inputs. With k = 2 both arrays have 3 entries.
void Bmc_Conv_get_BeModel2SymbModel(BeEnc_ptr enc, Slist_ptr be_model, int k, bool to_scalars, node_ptr* frozen_out,
                                    array_t** states_out, array_t** inputs_out) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  auto nodes = MarvoEnv_get_node_mgr(env);
  auto exprs = MarvoEnv_get_expr_mgr(env);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);

  node_ptr frozen = Nil;
  array_t* states = array_alloc(node_ptr, k + 1);
  array_t* inputs = array_alloc(node_ptr, k + 1);
  for (int t = 0; t <= k; ++t) {
    // Times without a literal in the model keep Nil, and the prepending below needs a defined
    // tail.
    array_insert(node_ptr, states, t, Nil);
    array_insert(node_ptr, inputs, t, Nil);
  }

  Siter it;
  SLIST_FOREACH(be_model, it) {
    // The list stores the signed integer literals themselves in its pointer-sized elements, not
    // pointers to them.
    const int literal = static_cast<int>(reinterpret_cast<std::intptr_t>(Siter_element(it)));
    const int index = Be_BeLiteral2BeIndex(mgr, literal);
    // An untimed current-state or input variable counts as time 0; times
    // beyond the bound (a solver that went further) have no entry.
    int time = BeEnc_index_to_time(enc, index);
    if (time < 0) time = 0;
    // The untimed index serves both to find the name and to tell the class of the variable; the
    // time is kept apart in time.
    const int untimed = BeEnc_index_to_untimed_index(enc, index);
    node_ptr name = BeEnc_index_to_name(enc, untimed);
    if (Be_BeLiteral_IsSignPositive(mgr, literal) == false) name = ExprMgr_not(exprs, name);
    if (BeEnc_is_index_untimed_curr(enc, untimed)) {
      // With k = 2, a state literal of time 3 is dropped here; storing it would grow the array
      // beyond the k + 1 entries.
      if (time > k) continue;
      array_insert(node_ptr, states, time, NodeMgr_new_node(nodes, AND, name, array_fetch(node_ptr, states, time)));
    } else if (BeEnc_is_index_untimed_input(enc, untimed)) {
      if (time > k) continue;
      array_insert(node_ptr, inputs, time, NodeMgr_new_node(nodes, AND, name, array_fetch(node_ptr, inputs, time)));
    } else {
      // Reached by variables that are neither current-state nor input. The time is not looked at,
      // so no bound check applies.
      frozen = NodeMgr_new_node(nodes, AND, name, frozen);
    }
  }

  if (to_scalars) {
    BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
    for (array_t* a : {states, inputs}) {
      for (int t = 0; t <= k; ++t) {
        // The old list is freed by the call, so its entry has to be overwritten with the result at
        // once. A Nil entry stays Nil.
        array_insert(node_ptr, a, t, and_list_to_scalars(bool_enc, nodes, exprs, array_fetch(node_ptr, a, t)));
      }
    }
    frozen = and_list_to_scalars(bool_enc, nodes, exprs, frozen);
  }
  *frozen_out = frozen;
  *states_out = states;
  *inputs_out = inputs;
}
