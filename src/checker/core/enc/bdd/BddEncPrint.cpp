// BddEnc: the way back from diagrams to the model's language: the values a
// cube gives symbols, printed states, inputs and state-input pairs, and
// formulas over the model's variables equal to a BDD.
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <unordered_map>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/enc/bdd/BddEnc_private.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/set/set.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/utils/array.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// One print context: the symbols to print and, for changes-only printing,
// the value last printed for each.
struct PrintContext {
  // Borrowed from whoever opened the context, and must outlive it.
  NodeList_ptr symbols;
  bool changes_only;
  // Filled only when changes_only is set. Values are compared by node pointer.
  std::unordered_map<node_ptr, node_ptr> last;
};

constexpr double kMaxPrinted = 65536.0;  // 2^16: larger sets are not listed

// Writes to out; the stream manager's own streams keep their indentation.
void emit(BddEnc_ptr self, std::FILE* out, const char* fmt, ...) {
  // Formats may use %N for a node, which is printed with the encoding's printer.
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(bdd_enc_env(self));
  va_list args;
  va_start(args, fmt);
  if (out == StreamMgr_get_output_stream(streams)) {
    OStream_nvprintf(StreamMgr_get_output_ostream(streams), bdd_enc_printer(self), fmt, args);
  } else if (out == StreamMgr_get_error_stream(streams)) {
    OStream_nvprintf(StreamMgr_get_error_ostream(streams), bdd_enc_printer(self), fmt, args);
  } else {
    // The wrapper lives for this one call; callers go on writing to out afterwards, so it must
    // stay open.
    OStream_ptr stream = OStream_create(out);
    OStream_nvprintf(stream, bdd_enc_printer(self), fmt, args);
    OStream_destroy_safe(stream);
  }
  va_end(args);
}

// The base variable of next(v), or the symbol itself.
node_ptr base_of(node_ptr symbol) { return node_get_type(symbol) == NEXT ? car(symbol) : symbol; }

// next(x) is given the type of x. A symbol that is neither a variable nor a define is a fatal
// error.
SymbType_ptr type_of(BddEnc_ptr self, node_ptr symbol) {
  SymbTable_ptr st = bdd_enc_symb_table(self);
  node_ptr name = base_of(symbol);
  if (SymbTable_is_symbol_var(st, name)) return SymbTable_get_var_type(st, name);
  if (SymbTable_is_symbol_define(st, name)) return TypeChecker_get_expression_type(self->type_checker, name, Nil);
  error_unreachable_code();
}

// The value symbol takes under the cube q (an ADD).
node_ptr value_under(BddEnc_ptr self, node_ptr symbol, SymbType_ptr type, add_handle q) {
  // The cube must fix the symbol, so that restricting the symbol's ADD to q leaves one value to
  // read. Every ADD made here is freed here; only the value node goes out.
  DDMgr_ptr dd = self->dd;
  NodeMgr_ptr nodes = bdd_enc_nodes(self);
  if (SymbType_is_word(type)) {
    AddArray_ptr bits = BddEnc_expr_to_addarray(self, symbol, Nil);
    const int width = AddArray_get_size(bits);
    std::uint64_t value = 0;
    // Most significant bit first; element i is bit i.
    for (int i = width - 1; i >= 0; --i) {
      // Each step doubles what was read so far and adds the next bit. For width 3 and bits 1, 0, 1
      // from the top, value runs 1, 2, 5. A single-bit word needs no shift.
      if (width > 1) value <<= 1;
      add_handle r = add_if_then(dd, q, AddArray_get_n(bits, i));
      if (add_value(dd, r) == ExprMgr_true(MarvoEnv_get_expr_mgr(bdd_enc_env(self)))) value += 1;
      add_free(dd, r);
    }
    AddArray_destroy(dd, bits);
    auto words = MarvoEnv_get_word_number_mgr(bdd_enc_env(self));
    WordNumber_ptr number = WordNumberMgr_integer_to_word_number(words, value, width);
    // Signedness picks only the kind of the constant; the bits are gathered the same way for both.
    return NodeMgr_find_node(nodes, SymbType_is_signed_word(type) ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
                             reinterpret_cast<node_ptr>(number), Nil);
  }
  add_handle a = BddEnc_expr_to_add(self, symbol, Nil);
  add_handle r = add_if_then(dd, q, a);
  node_ptr value = add_value(dd, r);
  add_free(dd, r);
  add_free(dd, a);
  return value;
}

// Reads the assignments; the ADD q of the picked cube is the caller's.
node_ptr assign(BddEnc_ptr self, add_handle q, NodeList_ptr symbols, bool only_required, bdd_handle* cube) {
  // Builds a list with one cell per symbol, in the order of symbols: car is the equality symbol =
  // value, cdr the next cell. The caller frees the cells with free_list. With only_required,
  // symbols that the cube leaves open are skipped instead of being given some value.
  DDMgr_ptr dd = self->dd;
  NodeMgr_ptr nodes = bdd_enc_nodes(self);
  node_ptr head = Nil;
  node_ptr tail = Nil;
  // The variables the cube fixes: a positive cube, as the test asks.
  add_handle fixed = only_required ? add_support(dd, q) : nullptr;
  ListIter it;
  NODE_LIST_FOREACH(symbols, it) {
    node_ptr symbol = static_cast<node_ptr>(NodeList_get_elem_at(symbols, it));
    SymbType_ptr type = type_of(self, symbol);
    // Symbols that cannot be expressed in booleans have no diagram to read a value from.
    if (!Compile_is_expr_booleanizable(bdd_enc_symb_table(self), symbol, false, nullptr)) continue;
    if (only_required && !BddEnc_is_var_in_cube(self, symbol, fixed)) continue;
    node_ptr value = value_under(self, symbol, type, q);
    node_ptr equal = NodeMgr_find_node(nodes, EQUAL, symbol, value);
    TypeChecker_is_expression_wellformed(self->type_checker, equal, Nil);
    if (cube != nullptr) {
      // The equality is and-ed into the caller's BDD, which must therefore already hold a valid
      // handle; the callers here start it at true.
      bdd_handle b = BddEnc_expr_to_bdd(self, equal, Nil);
      bdd_and_accumulate(dd, cube, b);
      bdd_free(dd, b);
    }
    // A cell is made with NodeMgr_new_node, not looked up, because setcdr changes it later and a
    // shared node would change for all its users.
    node_ptr cell = NodeMgr_new_node(nodes, AND, equal, Nil);
    if (head == Nil) {
      head = cell;
    } else {
      setcdr(tail, cell);
    }
    tail = cell;
  }
  if (fixed != nullptr) add_free(dd, fixed);
  return head;
}

// The newest context is the first element of the stack. Printing or closing without an open
// context is a fatal error.
PrintContext* innermost(BddEnc_ptr self) {
  if (NodeList_get_length(self->print_stack) == 0) error_unreachable_code_msg("No print context\n");
  return static_cast<PrintContext*>(
      NodeList_get_elem_at(self->print_stack, NodeList_get_first_iter(self->print_stack)));
}

// The symbols of the kinds in the mask, in table order, narrowed by filter.
NodeList_ptr table_symbols(BddEnc_ptr self, unsigned mask, SymbTableIterFilterFun filter) {
  // A null filter keeps every symbol of the masked kinds. The caller destroys the list.
  SymbTable_ptr st = bdd_enc_symb_table(self);
  SymbTableIter iter;
  SymbTable_gen_iter(st, &iter, mask);
  if (filter != nullptr) SymbTable_iter_set_filter(st, &iter, filter, nullptr);
  return SymbTable_iter_to_list(st, iter);
}

// Drops bits, and defines unless asked, and symbols of layers this
// encoding has not committed.
NodeList_ptr printable(BddEnc_ptr self, NodeList_ptr all, bool with_defines) {
  SymbTable_ptr st = bdd_enc_symb_table(self);
  BoolEnc_ptr bool_enc = bdd_enc_bool_enc(self);
  NodeList_ptr out = NodeList_create();
  ListIter it;
  NODE_LIST_FOREACH(all, it) {
    node_ptr s = static_cast<node_ptr>(NodeList_get_elem_at(all, it));
    const bool is_define = SymbTable_is_symbol_define(st, s);
    if (is_define && !with_defines) continue;
    if (!is_define && BoolEnc_is_var_bit(bool_enc, s)) continue;
    SymbLayer_ptr layer = SymbTable_symbol_get_layer(st, s);
    // A symbol without a layer is kept; only one whose layer is absent from this encoding is
    // dropped.
    if (layer != nullptr && !BaseEnc_layer_occurs(BASE_ENC(self), SymbLayer_get_name(layer))) continue;
    NodeList_append(out, s);
  }
  return out;
}

using PickAll = bool (*)(BddEnc_ptr, bdd_handle, bdd_handle*, int);

// Every minterm of b (count of them) by pick, released by the caller.
std::vector<bdd_handle> pick_all(BddEnc_ptr self, bdd_handle b, double count, PickAll pick) {
  // Callers have checked count against kMaxPrinted, so it fits an int. An empty set never reaches
  // pick, and a true result from pick means failure; both give an empty vector, so the printers
  // then write only their closing rule.
  std::vector<bdd_handle> terms(static_cast<size_t>(count), nullptr);
  if (terms.empty() || pick(self, b, terms.data(), static_cast<int>(terms.size()))) return {};
  return terms;
}

}  // namespace

// The class layers of the symbol table win; without them the committed layers of this encoding are
// used. The reference is to a vector held elsewhere, not to a copy.
const std::vector<std::string>& BddEnc_get_default_class_layers(BddEnc_ptr self) {
  const std::vector<std::string>* layers = SymbTable_get_class_layer_names(bdd_enc_symb_table(self), nullptr);
  if (layers != nullptr) return *layers;
  return *BaseEnc_get_committed_layer_names(BASE_ENC(self));
}

// Picks one cube of states and reads every symbol from it. The callers here rule out the false BDD
// first, since it has no cube to pick. If resulting_bdd is given it receives the conjunction of
// the listed equalities, to be freed by the caller, as is the returned list.
node_ptr BddEnc_assign_symbols(BddEnc_ptr self, bdd_handle states, NodeList_ptr symbols, bool only_required,
                               bdd_handle* resulting_bdd) {
  DDMgr_ptr dd = self->dd;
  bdd_handle one = bdd_get_one_sparse_sat(dd, states);
  add_handle q = bdd_to_add(dd, one);
  bdd_free(dd, one);
  // Must be set before assign, which only and-s into it; with no symbol listed it stays true.
  if (resulting_bdd != nullptr) *resulting_bdd = bdd_true(dd);
  node_ptr list = assign(self, q, symbols, only_required, resulting_bdd);
  add_free(dd, q);
  return list;
}

// Opens a context that BddEnc_print_bdd uses until the matching BddEnc_print_bdd_end. Contexts
// nest, the newest hiding the others, and the symbol list must stay alive until the end call.
void BddEnc_print_bdd_begin(BddEnc_ptr self, NodeList_ptr symbols, bool changes_only) {
  NodeList_prepend(self->print_stack, new PrintContext{symbols, changes_only, {}});
}

// Closes the newest context and forgets the values it remembered; the symbol list is left to the
// caller.
void BddEnc_print_bdd_end(BddEnc_ptr self) {
  PrintContext* context = innermost(self);
  NodeList_remove_elem_at(self->print_stack, NodeList_get_first_iter(self->print_stack));
  delete context;
}

// Prints one assignment taken from b and returns how many symbols were printed. With changes-only,
// printing x = 1, y = 0 and then x = 1, y = 1 in one context gives two lines and then just y = 1,
// returning 2 and 1.
int BddEnc_print_bdd(BddEnc_ptr self, bdd_handle b, BddEncPrintFun fun, std::FILE* out, void* arg) {
  if (bdd_is_false(self->dd, b)) {
    emit(self, out, "FALSE\n");
    return 0;
  }
  PrintContext* context = innermost(self);
  node_ptr list = BddEnc_assign_symbols(self, b, context->symbols, false, nullptr);
  int count = 0;
  for (node_ptr cell = list; cell != Nil; cell = cdr(cell)) {
    node_ptr symbol = car(car(cell));
    node_ptr value = cdr(car(cell));
    if (context->changes_only) {
      auto found = context->last.find(symbol);
      // A symbol not seen before in this context is printed whatever its value, so the first
      // assignment comes out in full.
      if (found != context->last.end() && found->second == value) continue;
      context->last[symbol] = value;
    }
    if (fun != nullptr) {
      fun(self, out, symbol, value, arg);
    } else {
      emit(self, out, "%N = %N\n", symbol, value);
    }
    ++count;
  }
  free_list(bdd_enc_nodes(self), list);
  return count;
}

void BddEnc_print_set_of_states(BddEnc_ptr self, bdd_handle states, bool changes_only, bool print_defines,
                                BddEncPrintFun fun, std::FILE* out, void* arg) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(bdd_enc_env(self));
  const double count = BddEnc_count_states_of_bdd(self, states);
  // Checked before any term is picked, as the count sizes the array of terms. A set of exactly
  // 65536 states is still listed.
  if (count > kMaxPrinted) {
    StreamMgr_print_error(streams, "\nwarning: the %s are more than 2^16: they will not be printed\n", "states");
    return;
  }
  std::vector<bdd_handle> terms = pick_all(self, states, count, BddEnc_pick_all_terms_states);
  // The mask is wide on purpose: the filter then narrows the symbols, and printable drops bits,
  // uncommitted layers and, unless asked for, defines.
  NodeList_ptr all = table_symbols(self, STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR | STT_DEFINE,
                                   SymbTableIterFilterFun_take_sf_symbols);
  NodeList_ptr symbols = printable(self, all, print_defines);
  NodeList_destroy(all);
  // One context spans all the states, so with changes-only each state is shown as its difference
  // from the one before.
  BddEnc_print_bdd_begin(self, symbols, changes_only);
  StreamMgr_inc_indent_size(streams);
  int i = 1;
  for (bdd_handle state : terms) {
    emit(self, out, "------- State %4.d ------\n", i++);
    BddEnc_print_bdd(self, state, fun, out, arg);
    // Each term is owned here once pick_all returns, and is released as soon as it is printed.
    bdd_free(self->dd, state);
  }
  emit(self, out, "-------------------------\n");
  StreamMgr_dec_indent_size(streams);
  BddEnc_print_bdd_end(self);
  NodeList_destroy(symbols);
}

void BddEnc_print_set_of_inputs(BddEnc_ptr self, bdd_handle inputs, bool changes_only, BddEncPrintFun fun,
                                std::FILE* out, void* arg) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(bdd_enc_env(self));
  const double count = BddEnc_count_inputs_of_bdd(self, inputs);
  // Without a cap a set of inputs over a few dozen bits would list for
  // ever; the state printer's limit and warning apply.
  if (count > kMaxPrinted) {
    StreamMgr_print_error(streams, "\nwarning: the %s are more than 2^16: they will not be printed\n", "inputs");
    return;
  }
  std::vector<bdd_handle> terms = pick_all(self, inputs, count, BddEnc_pick_all_terms_inputs);
  NodeList_ptr symbols = table_symbols(self, STT_INPUT_VAR, nullptr);
  // As with states, a single context covers the whole listing, so changes-only compares each input
  // with the previous one.
  BddEnc_print_bdd_begin(self, symbols, changes_only);
  StreamMgr_inc_indent_size(streams);
  int i = 1;
  for (bdd_handle input : terms) {
    emit(self, out, "------- Input %4.d ------\n", i++);
    BddEnc_print_bdd(self, input, fun, out, arg);
    bdd_free(self->dd, input);
  }
  emit(self, out, "-------------------------\n");
  StreamMgr_dec_indent_size(streams);
  BddEnc_print_bdd_end(self);
  NodeList_destroy(symbols);
}

// Uses two contexts. The outer one, over state and frozen variables, lasts for the whole listing;
// the inner one, over inputs, is opened anew for each pair. With changes-only the state part
// therefore shows differences, while the inputs of every pair are printed in full.
void BddEnc_print_set_of_state_input_pairs(BddEnc_ptr self, bdd_handle pairs, bool changes_only, BddEncPrintFun fun,
                                           std::FILE* out, void* arg) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(bdd_enc_env(self));
  const double count = BddEnc_get_minterms_of_bdd(self, pairs);
  if (count > kMaxPrinted) {
    StreamMgr_print_error(streams, "\nwarning: the %s are more than 2^16: they will not be printed\n", "transitions");
    return;
  }
  std::vector<bdd_handle> terms = pick_all(self, pairs, count, BddEnc_pick_all_terms_states_inputs);
  NodeList_ptr state_symbols = table_symbols(self, STT_STATE_VAR | STT_FROZEN_VAR, nullptr);
  NodeList_ptr input_symbols = table_symbols(self, STT_INPUT_VAR, nullptr);
  StreamMgr_inc_indent_size(streams);
  BddEnc_print_bdd_begin(self, state_symbols, changes_only);
  int i = 1;
  for (bdd_handle pair : terms) {
    emit(self, out, "------- State-Input Pair %4.d ------\n", i++);
    BddEnc_print_bdd(self, pair, fun, out, arg);
    StreamMgr_inc_indent_size(streams);
    // Hides the state context, so that the same pair is now printed through its input symbols. It
    // must be closed before the next pair, whose state part needs the outer context again.
    BddEnc_print_bdd_begin(self, input_symbols, changes_only);
    BddEnc_print_bdd(self, pair, fun, out, arg);
    BddEnc_print_bdd_end(self);
    bdd_free(self->dd, pair);
    StreamMgr_dec_indent_size(streams);
  }
  emit(self, out, "-------------------------\n");
  StreamMgr_dec_indent_size(streams);
  BddEnc_print_bdd_end(self);
  NodeList_destroy(input_symbols);
  NodeList_destroy(state_symbols);
}

// Lists the relation as cubes that do not overlap: take a cube, print the symbols it fixes, remove
// it from the rest, and repeat until nothing is left. A symbol missing from a line may take any
// value that the model allows there.
void BddEnc_print_set_of_trans_models(BddEnc_ptr self, bdd_handle trans, std::FILE* out) {
  DDMgr_ptr dd = self->dd;
  if (bdd_is_false(dd, trans)) {
    emit(self, out, "-- The BDD is the constant 0\n");
    return;
  }
  SymbTable_ptr st = bdd_enc_symb_table(self);
  const std::vector<std::string>& layers = BddEnc_get_default_class_layers(self);
  NodeList_ptr symbols = SymbTable_get_layers_sf_i_vars(st, layers);
  NodeList_ptr sf = SymbTable_get_layers_sf_vars(st, layers);
  ListIter it;
  NODE_LIST_FOREACH(sf, it) {
    node_ptr v = static_cast<node_ptr>(NodeList_get_elem_at(sf, it));
    if (SymbTable_is_symbol_state_var(st, v)) {
      // The relation also speaks of the next state, so each state variable is joined by its next
      // form; inputs and frozen variables get none.
      NodeList_append(symbols, NodeMgr_find_node(bdd_enc_nodes(self), NEXT, v, Nil));
    }
  }
  NodeList_destroy(sf);
  // The loop consumes its own copy; trans still belongs to the caller.
  bdd_handle rest = bdd_dup(trans);
  while (!bdd_is_false(dd, rest)) {
    bdd_handle cube = nullptr;
    node_ptr list = BddEnc_assign_symbols(self, rest, symbols, true, &cube);
    for (node_ptr cell = list; cell != Nil; cell = cdr(cell)) {
      emit(self, out, "%N = %N\t", car(car(cell)), cdr(car(cell)));
    }
    emit(self, out, "\n");
    free_list(bdd_enc_nodes(self), list);
    // Removing the printed cube is what makes the loop end. For x = 1 or y = 1, printing x = 1
    // first leaves x = 0 and y = 1 for later. If no symbol is fixed the cube is true, its
    // complement is false, and the loop stops after one empty line.
    bdd_handle outside = bdd_not(dd, cube);
    bdd_and_accumulate(dd, &rest, outside);
    bdd_free(dd, outside);
    bdd_free(dd, cube);
  }
  bdd_free(dd, rest);
  NodeList_destroy(symbols);
}

// ---- BDDs to formulas ------------------------------------------------------------------

namespace {

// Turns a BDD into a formula by recursion. build answers constants and diagrams already seen;
// recur pulls out the literals that hold throughout as conjuncts; split branches on the top
// variable of what remains and calls build on the smaller parts. Conjuncts come out in the order
// of work_.
class WffBuilder {
 public:
  WffBuilder(BddEnc_ptr enc, NodeList_ptr vars)
      : enc_(enc),
        dd_(enc->dd),
        st_(bdd_enc_symb_table(enc)),
        bool_enc_(bdd_enc_bool_enc(enc)),
        nodes_(bdd_enc_nodes(enc)),
        exprs_(MarvoEnv_get_expr_mgr(bdd_enc_env(enc))) {
    work_ = NodeList_create();
    ListIter it;
    NODE_LIST_FOREACH(vars, it) {
      node_ptr v = static_cast<node_ptr>(NodeList_get_elem_at(vars, it));
      // Callers give current-state variables only; the next forms are added here by add_with_next.
      if (node_get_type(v) == NEXT) {
        error_unreachable_code_msg("No NEXT variables allowed here (got %s)", sprint_node(bdd_enc_printer(enc), v));
      }
      if (BoolEnc_is_var_bit(bool_enc_, v)) {
        error_unreachable_code_msg("No bit encoding variables allowed here (got %s)",
                                   sprint_node(bdd_enc_printer(enc), v));
      }
      SymbType_ptr type = SymbTable_get_var_type(st_, v);
      if (type != nullptr && SymbType_is_word(type)) {
        // A word is entered bit by bit, so that a cube fixing only some of its bits can still be
        // written down.
        NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc_, v);
        ListIter b;
        NODE_LIST_FOREACH(bits, b) add_with_next(static_cast<node_ptr>(NodeList_get_elem_at(bits, b)));
        NodeList_destroy(bits);
      } else {
        add_with_next(v);
      }
    }
  }
  ~WffBuilder() {
    for (auto& entry : memo_) bdd_free(dd_, entry.first);
    NodeList_destroy(work_);
  }
  // The object owns the memo's BDD references and the work list, so a copy would release them
  // twice.
  WffBuilder(const WffBuilder&) = delete;
  WffBuilder& operator=(const WffBuilder&) = delete;

  // Leaves g with the caller. Equal diagrams share one handle, so a subdiagram reached along
  // several paths is translated once.
  node_ptr build(bdd_handle g) {
    if (bdd_is_true(dd_, g)) return ExprMgr_true(exprs_);
    if (bdd_is_false(dd_, g)) return ExprMgr_false(exprs_);
    auto found = memo_.find(g);
    if (found != memo_.end()) return found->second;
    node_ptr result = recur(g);
    // The key needs its own reference because callers free their handle right after the call.
    // Without it a freed handle could come to stand for another diagram and fetch the wrong
    // formula.
    memo_.emplace(bdd_dup(g), result);
    return result;
  }

 private:
  void add_with_next(node_ptr v) {
    NodeList_append(work_, v);
    // Whether a bit has a next form is a property of the variable it belongs to, so that variable
    // is asked.
    node_ptr base = BoolEnc_is_var_bit(bool_enc_, v) ? BoolEnc_get_scalar_var_from_bit(bool_enc_, v) : v;
    if (SymbTable_is_symbol_state_var(st_, base)) NodeList_append(work_, NodeMgr_find_node(nodes_, NEXT, v, Nil));
  }

  bdd_handle support_of(bdd_handle b) { return bdd_support(dd_, b); }

  // Quantifies away every variable that occurs in vars. Removing x from x & (y | z) leaves y | z.
  // The result is a new handle for the caller.
  bdd_handle without(bdd_handle b, bdd_handle vars) {
    bdd_handle cube = support_of(vars);
    bdd_handle r = bdd_forsome(dd_, b, cube);
    bdd_free(dd_, cube);
    return r;
  }

  // The literal formula of one assignment (s = value).
  node_ptr conjunct(node_ptr s, node_ptr value) {
    const bool is_next = node_get_type(s) == NEXT;
    node_ptr v = is_next ? car(s) : s;
    // A word's bit and a boolean become a literal, negated when the value is false: !bool(x[2 :
    // 2]) or !x. Any other variable becomes an equality such as x = 3.
    if (BoolEnc_is_var_bit(bool_enc_, v)) {
      node_ptr lit = bit_literal(v, is_next);
      return value == ExprMgr_false(exprs_) ? ExprMgr_not(exprs_, lit) : lit;
    }
    SymbType_ptr type = SymbTable_get_var_type(st_, v);
    if (type != nullptr && SymbType_is_boolean(type)) {
      return value == ExprMgr_false(exprs_) ? ExprMgr_not(exprs_, s) : s;
    }
    return ExprMgr_equal(exprs_, s, value, st_);
  }

  // bool(x[n : n]) for bit n of x, under next for a next-state bit.
  node_ptr bit_literal(node_ptr bit, bool is_next) {
    node_ptr x = BoolEnc_get_scalar_var_from_bit(bool_enc_, bit);
    node_ptr n = ExprMgr_number(exprs_, BoolEnc_get_index_from_bit(bool_enc_, bit));
    node_ptr range = NodeMgr_find_node(nodes_, COLON, n, n);
    node_ptr sel = NodeMgr_find_node(nodes_, BIT_SELECTION, x, range);
    node_ptr lit = NodeMgr_find_node(nodes_, CAST_BOOL, sel, Nil);
    // next goes around the whole cast, giving next(bool(x[2 : 2])) for the next value of bit 2.
    return is_next ? NodeMgr_find_node(nodes_, NEXT, lit, Nil) : lit;
  }

  node_ptr recur(bdd_handle g_in) {
    // g is replaced by a smaller diagram below, so the function works on its own reference and
    // leaves g_in alone.
    bdd_handle g = bdd_dup(g_in);
    node_ptr result = ExprMgr_true(exprs_);
    // The essential literals are those true in every assignment of g: for x & (y | z), just x. The
    // constant true means there are none.
    bdd_handle e = bdd_compute_essentials(dd_, g);
    if (!bdd_is_true(dd_, e) && !bdd_is_false(dd_, e)) {
      // Keep only the essential literals that fix whole variables: a lone
      // bit of an enumeration says nothing readable.
      bdd_handle kept = bdd_true(dd_);
      add_handle e_add = bdd_to_add(dd_, e);
      // Serves BddEnc_is_var_in_cube, which takes the variables a cube fixes and not the cube
      // itself.
      add_handle e_fixed = add_support(dd_, e_add);
      bdd_handle e_support = support_of(e);
      bdd_handle rest = bdd_dup(e);
      ListIter it;
      // Stops early once rest is true, when every essential literal has been accounted for.
      for (it = NodeList_get_first_iter(work_); !ListIter_is_end(it) && !bdd_is_true(dd_, rest);
           it = ListIter_get_next(it)) {
        node_ptr v = static_cast<node_ptr>(NodeList_get_elem_at(work_, it));
        if (!BddEnc_is_var_in_cube(enc_, v, e_fixed)) continue;
        NodeList_ptr one = NodeList_create_from_element(v);
        bdd_handle w = bdd_true(dd_);
        node_ptr list = assign(enc_, e_add, one, true, &w);
        free_list(nodes_, list);
        NodeList_destroy(one);
        bdd_handle w_support = support_of(w);
        // Supports are positive cubes, so the one with more variables implies the other: a & b is
        // below a. The test thus holds when w depends on no variable outside e, and fails if w
        // also needs some bit c that e leaves open.
        if (bdd_leq(dd_, e_support, w_support)) {
          bdd_and_accumulate(dd_, &kept, w);
          bdd_handle smaller = without(rest, w);
          bdd_free(dd_, rest);
          rest = smaller;
        }
        bdd_free(dd_, w_support);
        bdd_free(dd_, w);
      }
      bdd_free(dd_, rest);
      bdd_free(dd_, e_support);
      add_free(dd_, e_fixed);
      add_free(dd_, e_add);
      bdd_free(dd_, e);
      // kept may be true when only lone bits were essential. The test is therefore repeated below,
      // and all of g then goes on to split.
      e = kept;
    }
    if (!bdd_is_true(dd_, e) && !bdd_is_false(dd_, e)) {
      add_handle e_add = bdd_to_add(dd_, e);
      node_ptr list = assign(enc_, e_add, work_, true, nullptr);
      add_free(dd_, e_add);
      for (node_ptr cell = list; cell != Nil; cell = cdr(cell)) {
        result = ExprMgr_and(exprs_, result, conjunct(car(car(cell)), cdr(car(cell))));
      }
      free_list(nodes_, list);
      // Once their conjuncts are written, the essential variables are dropped from g, so that
      // split does not meet them again.
      bdd_handle smaller = without(g, e);
      bdd_free(dd_, g);
      g = smaller;
    }
    bdd_free(dd_, e);
    // If g has become true, the conjuncts say everything and no branch is needed.
    if (!bdd_is_true(dd_, g)) result = ExprMgr_and(exprs_, result, split(g));
    bdd_free(dd_, g);
    return result;
  }

  // Chooses the branching by the owner of the top variable: a bit of an enumeration branches on
  // the variable's values, while a word's bit or a plain boolean branches on one literal. g must
  // not be constant, which build and recur see to.
  node_ptr split(bdd_handle g) {
    const int index = bdd_index(dd_, g);
    node_ptr name = BddEnc_get_var_name_from_index(enc_, index);
    const bool is_next = node_get_type(name) == NEXT;
    node_ptr v = is_next ? car(name) : name;
    if (BoolEnc_is_var_bit(bool_enc_, v)) {
      node_ptr x = BoolEnc_get_scalar_var_from_bit(bool_enc_, v);
      SymbType_ptr type = SymbTable_get_var_type(st_, x);
      if (type == nullptr || !SymbType_is_word(type))
        return split_on_values(g, is_next ? ExprMgr_next(exprs_, x, st_) : x, type);
      return split_on_literal(g, index, bit_literal(v, is_next));
    }
    return split_on_literal(g, index, name);
  }

  // Builds literal ? t : f from the two cofactors of g. For x xor y with x on top this gives x ?
  // !y : y. Neither cofactor contains the top variable any more, so the recursion ends.
  node_ptr split_on_literal(bdd_handle g, int index, node_ptr literal) {
    bdd_handle var = bdd_new_var_with_index(dd_, index);
    bdd_handle not_var = bdd_not(dd_, var);
    bdd_handle pos = bdd_cofactor(dd_, g, var);
    bdd_handle neg = bdd_cofactor(dd_, g, not_var);
    node_ptr t = build(pos);
    node_ptr f = build(neg);
    bdd_free(dd_, pos);
    bdd_free(dd_, neg);
    bdd_free(dd_, not_var);
    bdd_free(dd_, var);
    return ExprMgr_ite(exprs_, literal, t, f, st_);
  }

  // ite over the values of a scalar x (or next(x)) whose bit tops g.
  node_ptr split_on_values(bdd_handle g, node_ptr x, SymbType_ptr type) {
    // The chain grows outwards from false, which covers values for which g cannot hold. If g
    // allows x = a only with y, x = b not at all and x = c freely, the result is x = c ? TRUE : (x
    // = a ? y : FALSE).
    node_ptr part = ExprMgr_false(exprs_);
    add_handle x_add = BddEnc_expr_to_add(enc_, x, Nil);
    add_handle s_add = add_support(dd_, x_add);
    // The support of x's ADD holds all of its bits, so quantifying over it removes the whole
    // variable and not just the top bit.
    bdd_handle s = add_to_bdd(dd_, s_add);
    for (node_ptr values = SymbType_get_enum_type_values(type); values != Nil; values = cdr(values)) {
      node_ptr h_expr = ExprMgr_equal(exprs_, x, car(values), st_);
      bdd_handle h = BddEnc_expr_to_bdd(enc_, h_expr, Nil);
      bdd_handle both = bdd_and(dd_, g, h);
      bdd_handle j = bdd_forsome(dd_, both, s);
      // A value that g excludes gets no branch and falls through to the false at the end of the
      // chain.
      if (!bdd_is_false(dd_, j)) part = ExprMgr_ite(exprs_, h_expr, build(j), part, st_);
      bdd_free(dd_, j);
      bdd_free(dd_, both);
      bdd_free(dd_, h);
    }
    bdd_free(dd_, s);
    add_free(dd_, s_add);
    add_free(dd_, x_add);
    return part;
  }

  BddEnc_ptr enc_;
  DDMgr_ptr dd_;
  SymbTable_ptr st_;
  BoolEnc_ptr bool_enc_;
  NodeMgr_ptr nodes_;
  ExprMgr_ptr exprs_;
  NodeList_ptr work_;
  // Each key is a reference held by the builder and released in its destructor.
  std::unordered_map<bdd_handle, node_ptr> memo_;
};

}  // namespace

// vars must hold current-state variables, without bits or next forms; the builder stops on others.
// Constants are answered before that check. b stays with the caller.
node_ptr BddEnc_bdd_to_wff(BddEnc_ptr self, bdd_handle b, NodeList_ptr vars) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(bdd_enc_env(self));
  if (bdd_is_false(self->dd, b)) return ExprMgr_false(exprs);
  if (bdd_is_true(self->dd, b)) return ExprMgr_true(exprs);
  // Declared before the builder, so it is released after the builder has freed its diagrams.
  BddEncReorderingLock lock(self);
  WffBuilder builder(self, vars);
  return builder.build(b);
}

void BddEnc_print_bdd_wff(BddEnc_ptr self, bdd_handle b, NodeList_ptr vars, bool as_dag, bool indented, int indent,
                          std::FILE* out) {
  MarvoEnv_ptr env = bdd_enc_env(self);
  node_ptr wff = BddEnc_bdd_to_wff(self, b, vars);
  hash_ptr dag_info = nullptr;
  hash_ptr defines = nullptr;
  if (as_dag) {
    dag_info = new_assoc();
    defines = new_assoc();
    // Collects the information about wff that the conversion on the next line needs. The
    // conversion puts the definitions of shared parts into defines, and wff then refers to them.
    Compile_make_dag_info(env, wff, dag_info);
    wff = Compile_convert_to_dag(env, bdd_enc_symb_table(self), wff, dag_info, defines);
  }
  if (indented) {
    // indent counts only here; the plain printer ignores it.
    print_node_indent_at(MASTER_PRINTER(MarvoEnv_get_value(env, ENV_IWFF_PRINTER)), out, wff, indent);
  } else {
    print_node(MarvoEnv_get_wff_printer(env), out, wff);
  }
  std::fprintf(out, "\n");
  if (as_dag) {
    std::fprintf(out, "\n");
    // The definitions follow the formula that uses them, so both tables have to live until this
    // point.
    Compile_write_dag_defines(env, out, defines);
    Compile_destroy_dag_info(env, dag_info, defines);
    free_assoc(dag_info);
    free_assoc(defines);
  }
}

// ---- ADDs to expressions -----------------------------------------------------------------

namespace {

// Rewrites an ADD as nested conditionals: an inner node becomes an ite over its variable, a leaf
// becomes its value or a choice among its values. A null result means failure and is passed up to
// the first caller.
class AddToExpr {
 public:
  AddToExpr(BddEnc_ptr enc, SymbLayer_ptr det_layer, bool simplify)
      : enc_(enc),
        dd_(enc->dd),
        st_(bdd_enc_symb_table(enc)),
        exprs_(MarvoEnv_get_expr_mgr(bdd_enc_env(enc))),
        layer_(det_layer),
        simplify_(simplify) {}

  node_ptr convert(add_handle a) {
    if (add_isleaf(a)) return leaf(add_get_leaf(dd_, a));
    // Each shared node is converted once, so the work follows the size of the diagram and not the
    // number of its paths. The resulting expression shares nodes in the same way.
    auto found = memo_.find(a);
    if (found != memo_.end()) return found->second;
    node_ptr t = convert(add_then(dd_, a));
    node_ptr e = convert(add_else(dd_, a));
    if (t == nullptr || e == nullptr) return nullptr;
    const int index = add_index(dd_, a);
    node_ptr name = BddEnc_has_var_at_index(enc_, index) ? BddEnc_get_var_name_from_index(enc_, index) : nullptr;
    // An index without a name cannot be written as an expression, so the conversion is given up
    // with a message rather than continued with a gap.
    if (name == nullptr) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(bdd_enc_env(enc_)),
                            "bdd_enc_add2expr_recur: No variable associated to BDD variable %d\n", index);
      return nullptr;
    }
    node_ptr result = ExprMgr_ite(exprs_, name, t, e, st_);
    memo_.emplace(a, result);
    return result;
  }

 private:
  // A leaf: a value, or a set of values (a list of several).
  node_ptr leaf(node_ptr value) {
    // A single value, or null, is returned as it is; a list of one is reduced to its element, so
    // no choice is built for it.
    if (value == nullptr || node_get_type(value) != CONS) return value;
    if (cdr(value) == Nil) return car(value);
    if (layer_ != nullptr) {
      // The choice among the values is made by fresh boolean variables,
      // declared in the determinization layer.
      Set_t bits = Set_MakeEmpty();
      node_ptr choice = BoolEnc_get_values_bool_encoding(bdd_enc_bool_enc(enc_), value, &bits);
      Set_Iterator_t it;
      SET_FOREACH(bits, it) {
        node_ptr bit = static_cast<node_ptr>(Set_GetMember(bits, it));
        // Several leaves may use the same choice variables, so one that is already declared is
        // left alone.
        if (!SymbTable_is_symbol_var(st_, bit)) {
          SymbLayer_declare_state_var(layer_, bit, SymbType_create(bdd_enc_env(enc_), TAG_BOOLEAN, Nil));
        }
      }
      Set_ReleaseSet(bits);
      return simplify_ ? ExprMgr_simplify(exprs_, st_, choice) : choice;
    }
    // Without a layer the choice stays in the expression as a union. A leaf with a, b, c starts
    // from a, becomes b union a, then c union (b union a).
    node_ptr result = car(value);
    for (node_ptr rest = cdr(value); rest != Nil; rest = cdr(rest)) result = ExprMgr_union(exprs_, car(rest), result);
    return result;
  }

  BddEnc_ptr enc_;
  DDMgr_ptr dd_;
  SymbTable_ptr st_;
  ExprMgr_ptr exprs_;
  // Null selects unions for leaves with several values; otherwise fresh choice variables are
  // declared here.
  SymbLayer_ptr layer_;
  bool simplify_;
  // Keys hold no reference of their own, so the root ADD must stay alive for as long as the
  // converter is used.
  std::unordered_map<add_handle, node_ptr> memo_;
};

}  // namespace

// Returns null if some diagram variable has no name. A null det_layer is allowed and keeps choices
// as unions. The ADD stays with the caller.
node_ptr BddEnc_add_to_expr(BddEnc_ptr self, add_handle a, SymbLayer_ptr det_layer) {
  BddEncReorderingLock lock(self);
  return AddToExpr(self, det_layer, true).convert(a);
}

// Differs from BddEnc_add_to_expr only when det_layer is given, where the choice expression is
// left unsimplified; without a layer both give the same result.
node_ptr BddEnc_add_to_scalar_expr(BddEnc_ptr self, add_handle a, SymbLayer_ptr det_layer) {
  BddEncReorderingLock lock(self);
  return AddToExpr(self, det_layer, false).convert(a);
}

node_ptr BddEnc_bdd_to_expr(BddEnc_ptr self, bdd_handle b) {
  add_handle a = bdd_to_add(self->dd, b);
  node_ptr result = BddEnc_add_to_expr(self, a, nullptr);
  // Freed only now, because the converter walks the ADD without taking references.
  add_free(self->dd, a);
  return result;
}

// ---- Formula reports ---------------------------------------------------------------------

void BddEnc_print_formula_info(BddEnc_ptr self, node_ptr formula, bool print_models, bool print_formula,
                               std::FILE* out) {
  DDMgr_ptr dd = self->dd;
  bdd_handle b = BddEnc_expr_to_bdd(self, formula, Nil);
  const double models = BddEnc_get_minterms_of_bdd(self, b);
  // Dividing the natural logarithm by ln 2 gives the exponent of two: 8 models print as 8 (2^3).
  // For an unsatisfiable formula the logarithm is minus infinity, which is printed as the
  // exponent.
  emit(self, out, "formula models: %g (2^%g)\n", models, std::log(models) / 0.6931471805599453);
  // If both are asked for, the models are printed and the formula is not.
  if (print_models) {
    BddEnc_print_set_of_trans_models(self, b, out);
  } else if (print_formula) {
    StreamMgr_print_output(MarvoEnv_get_stream_mgr(bdd_enc_env(self)), "\nFORMULA = \n");
    SymbTable_ptr st = bdd_enc_symb_table(self);
    NodeList_ptr all = SymbTable_get_layers_sf_vars(st, *BaseEnc_get_committed_layer_names(BASE_ENC(self)));
    NodeList_ptr vars = NodeList_create();
    ListIter it;
    NODE_LIST_FOREACH(all, it) {
      node_ptr v = static_cast<node_ptr>(NodeList_get_elem_at(all, it));
      // Bits must be taken out, since BddEnc_bdd_to_wff stops on a bit variable.
      if (!BoolEnc_is_var_bit(bdd_enc_bool_enc(self), v)) NodeList_append(vars, v);
    }
    BddEnc_print_bdd_wff(self, b, vars, true, false, 0, out);
    NodeList_destroy(vars);
    NodeList_destroy(all);
  }
  bdd_free(dd, b);
}

// constr is a node whose car is the formula. Its type is checked before any BDD is built, and an
// ill-typed or non-boolean expression is answered with a message alone.
void BddEnc_print_formula(MarvoEnv_ptr env, node_ptr constr, bool print_models, bool print_formula) {
  BddEnc_ptr self = MarvoEnv_get_bdd_enc(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(bdd_enc_env(self));
  node_ptr formula = car(constr);
  SymbType_ptr type = TypeChecker_get_expression_type(self->type_checker, formula, Nil);
  if (type == nullptr || !SymbType_is_boolean(type)) {
    StreamMgr_print_error(streams, "expression is not a predicate.\n");
    return;
  }
  const char* rule = "######################################################################\n";
  StreamMgr_print_output(streams, "%s", rule);
  BddEnc_print_formula_info(self, formula, print_models, print_formula, StreamMgr_get_output_stream(streams));
  StreamMgr_print_output(streams, "%s", rule);
}

// ---- Prime implicants --------------------------------------------------------------------

array_t* BddEnc_ComputePrimeImplicants(BddEnc_ptr self, const std::vector<std::string>& layer_names, bdd_handle b) {
  // Returns one entry per prime implicant, each a list of symbol : value pairs for the symbols
  // that the prime fixes. A symbol left out of a list does not matter to that prime. The caller
  // owns the array.
  DDMgr_ptr dd = self->dd;
  SymbTable_ptr st = bdd_enc_symb_table(self);
  NodeMgr_ptr nodes = bdd_enc_nodes(self);
  NodeList_ptr symbols = SymbTable_get_layers_sf_i_symbols(st, layer_names);
  NodeList_ptr sf = SymbTable_get_layers_sf_symbols(st, layer_names);
  NodeList_ptr inputs = SymbTable_get_layers_i_symbols(st, layer_names);
  // Joins the three kinds into one list: symbols over both states and inputs, then state and
  // frozen ones, then inputs.
  NodeList_concat(symbols, sf);
  NodeList_concat(symbols, inputs);
  NodeList_destroy(sf);
  NodeList_destroy(inputs);

  bdd_handle mask = BddEnc_get_state_frozen_input_vars_mask_bdd(self);
  // The mask keeps the primes to assignments it admits; without it a prime could cover bit
  // patterns outside the mask.
  bdd_handle masked = bdd_and(dd, b, mask);
  array_t* primes = bdd_compute_primes(dd, masked);
  array_t* result = array_alloc(node_ptr, array_n(primes));
  for (int k = 0; k < array_n(primes); ++k) {
    bdd_handle prime = array_fetch(bdd_handle, primes, k);
    add_handle p = bdd_to_add(dd, prime);
    add_handle support = add_support(dd, p);
    node_ptr list = Nil;
    ListIter it;
    NODE_LIST_FOREACH(symbols, it) {
      node_ptr s = static_cast<node_ptr>(NodeList_get_elem_at(symbols, it));
      // The support is tested, not the prime itself, so a symbol set to false counts as fixed just
      // as one set to true.
      if (!BddEnc_is_var_in_cube(self, s, support)) continue;
      SymbType_ptr type = type_of(self, s);
      if (type != nullptr && SymbType_is_word(type)) {
        ErrorMgr_internal_error(bdd_enc_errmgr(self), "BddEnc_ComputePrimeImplicants: words not yet handled\n");
      }
      add_handle value = BddEnc_expr_to_add(self, s, Nil);
      add_handle r = add_if_then(dd, p, value);
      // Each pair goes to the front, so a list runs in the reverse order of symbols.
      list = NodeMgr_cons(nodes, NodeMgr_find_node(nodes, COLON, s, add_value(dd, r)), list);
      add_free(dd, r);
      add_free(dd, value);
    }
    // A prime that fixes no symbol still adds its empty list, so entry k of the result belongs to
    // prime k.
    array_insert_last(node_ptr, result, list);
    add_free(dd, support);
    add_free(dd, p);
    // The handles in primes are owned here; array_free below releases only the array that held
    // them.
    bdd_free(dd, prime);
  }
  array_free(primes);
  bdd_free(dd, masked);
  bdd_free(dd, mask);
  NodeList_destroy(symbols);
  return result;
}
