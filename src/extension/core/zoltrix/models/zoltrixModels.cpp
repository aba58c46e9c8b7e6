// Model values, traces from models, assignments and all-SMT over the SMT
// encoder: the solver's answers read back as constants, traces, expressions
// and BDDs of the model language.
#include "extension/core/zoltrix/models/zoltrixModels.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <gmp.h>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BitValues.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/enc/ZoltEnc_private.h"
#include "extension/core/zoltrix/zoltrixCompat.h"
#include "kit/Owned.h"

namespace {

// Minterms listed at most when an all-SMT BDD is printed: beyond that the
// list is only counted.
constexpr double kMaxPrintedMinterms = 64;

MarvoEnv_ptr m_env(ZoltEnc_ptr enc) { return ENV_OBJ_GET_ENV(enc); }
SymbTable_ptr m_table(ZoltEnc_ptr enc) { return BaseEnc_get_symb_table(BASE_ENC(enc)); }

// The solver allocates the text, so it is copied into a std::string and given back through
// zolt_free on the way out. A null text becomes the empty string, which lets callers pass the
// result straight into a report.
std::string term_repr(zolt_term t) {
  char* s = zolt_term_repr(t);
  std::string out = s != nullptr ? s : "";
  zolt_free(s);
  return out;
}

// Works like term_repr for nodes of the model language, but this buffer comes from the printer and
// goes back through MMfree. The two release calls are not interchangeable.
std::string node_repr(ZoltEnc_ptr enc, node_ptr n) {
  char* s = sprint_node(MarvoEnv_get_wff_printer(m_env(enc)), n);
  std::string out = s != nullptr ? s : "";
  MMfree(s);
  return out;
}

// Builds a number node whose left child is text rather than a machine integer, so a real keeps its
// written form. The text passes through the string manager first, which means the node points at
// the manager's string and not at the caller's buffer.
node_ptr text_number(ZoltEnc_ptr enc, int kind, const std::string& text) {
  return NodeMgr_find_node(
      MarvoEnv_get_node_mgr(m_env(enc)), kind,
      reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(m_env(enc)), text.c_str())), Nil);
}

// Signedness lives in the node kind, not in the word number. The caller has to take it from the
// variable's type, since the same bits give a different constant under each kind.
node_ptr word_constant(ZoltEnc_ptr enc, WordNumber_ptr wn, bool is_signed) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(m_env(enc)), is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
                           reinterpret_cast<node_ptr>(wn), Nil);
}

// Finite variables that the boolean encoding splits into bits (not words
// the solver holds as bit-vectors) are read through their bits.
bool read_by_bits(ZoltEnc_ptr enc, node_ptr var) {
  SymbType_ptr type = SymbTable_get_var_type(m_table(enc), var);
  // These types are read from one solver constant. A boolean needs no splitting, and unbounded
  // numbers and arrays have no finite set of bits.
  if (SymbType_is_boolean(type) || SymbType_is_infinite_precision(type) || SymbType_is_array(type) ||
      SymbType_is_wordarray(type) || SymbType_is_intarray(type)) {
    return false;
  }
  // What is left is finite. A word goes through its bits when native_word_support is off and is
  // read directly when it is on; other finite types, such as enumerations, go through their bits
  // in both cases.
  return !(SymbType_is_word(type) && enc->native_word_support);
}

// Accepts a truth value in two shapes: a number, or the solver's own true and false. An error term
// counts as false, the default that value_from_bits turns into a 0 bit.
node_ptr boolean_value(ZoltEnc_ptr enc, node_ptr var, zolt_term value) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(m_env(enc));
  zolt_env e = enc->env;
  if (ZOLT_ERROR_TERM(value)) return ExprMgr_false(em);
  if (zolt_term_is_number(e, value)) {
    mpq_t q;
    mpq_init(q);
    // The number must be readable and whole, which the denominator test decides. So 0 gives false,
    // 1 gives true, and 1/2 has denominator 2 and ends in the internal error.
    const bool ok = zolt_term_to_number(e, value, q) == 0 && mpz_cmp_ui(mpq_denref(q), 1) == 0;
    const bool zero = mpq_sgn(q) == 0;
    // The rational is released before the check on ok, because the error report does not come back
    // to this function and would skip a later mpq_clear.
    mpq_clear(q);
    if (!ok) ErrorMgr_internal_error(MarvoEnv_get_error_mgr(m_env(enc)), "Unexpected error in model conversion");
    return zero ? ExprMgr_false(em) : ExprMgr_true(em);
  }
  if (zolt_term_is_true(e, value)) return ExprMgr_true(em);
  if (zolt_term_is_false(e, value)) return ExprMgr_false(em);
  // A value that is no truth value is a solver fault the caller must see,
  // not a reason to end the process.
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(m_env(enc)),
                          "ZoltEnc: the model value %s of the boolean %s is no truth value", term_repr(value).c_str(),
                          node_repr(enc, var).c_str());
}

// Goes through text: the solver prints the value and the model language's own parser reads it
// back. An error term yields 0.
node_ptr integer_value(ZoltEnc_ptr enc, zolt_term value) {
  if (ZOLT_ERROR_TERM(value)) return ExprMgr_number(MarvoEnv_get_expr_mgr(m_env(enc)), 0);
  const std::string text = term_repr(value);
  node_ptr parsed = Nil;
  if (Parser_ReadSimpExprFromString(m_env(enc), text.c_str(), &parsed) != 0 || parsed == Nil) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(m_env(enc)), "Unexpected error in model conversion");
  }
  // The parser's result is normalized before its wrappers are taken off, so that the node returned
  // belongs to the normalized form used elsewhere.
  parsed = MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(m_env(enc)), parsed);
  // The parsed expression may sit inside SIMPWFF and then CONTEXT. They are peeled from the
  // outside in, the body being the left child of the first and the right child of the second;
  // swapping the two checks would leave the inner wrapper in place.
  if (parsed != Nil && node_get_type(parsed) == SIMPWFF) parsed = car(parsed);
  if (parsed != Nil && node_get_type(parsed) == CONTEXT) parsed = cdr(parsed);
  // A negative value is read as the minus of a number: one number is what
  // the evaluators compare.
  if (parsed != Nil && node_get_type(parsed) == UMINUS && car(parsed) != Nil && node_get_type(car(parsed)) == NUMBER) {
    // For example, UMINUS over NUMBER 5 becomes the single NUMBER -5.
    parsed = ExprMgr_number(MarvoEnv_get_expr_mgr(m_env(enc)), -node_get_int(car(parsed)));
  }
  return parsed;
}

node_ptr real_value(ZoltEnc_ptr enc, zolt_term value) {
  if (ZOLT_ERROR_TERM(value)) return text_number(enc, NUMBER_REAL, "0.0");
  node_ptr v = ZoltEnc_term_to_timed_expr(enc, value);
  // A whole value arrives as an integer NUMBER and is rewritten as a real constant, so 3 becomes
  // NUMBER_REAL "3.0". A value of another kind, such as a fraction, is passed on as the encoder
  // translated it.
  if (v != Nil && node_get_type(v) == NUMBER)
    return text_number(enc, NUMBER_REAL, std::to_string(node_get_int(v)) + ".0");
  return v;
}

// Decodes a word the solver holds as a bit-vector. The solver's text supplies width and bits,
// while the type supplies signedness; for an error term the width comes from the type too, giving
// a zero of the variable's own width.
node_ptr word_value(ZoltEnc_ptr enc, SymbType_ptr type, zolt_term value) {
  const bool is_signed = SymbType_is_signed_word(type);
  WordNumberMgr_ptr words = MarvoEnv_get_word_number_mgr(m_env(enc));
  if (ZOLT_ERROR_TERM(value)) {
    return word_constant(enc, WordNumberMgr_integer_to_word_number(words, 0, SymbType_get_word_width(type)), is_signed);
  }
  const std::string text = term_repr(value);
  WordNumber_ptr wn = zolt_term_repr_bv(m_env(enc), text.c_str());
  if (wn == nullptr)
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(m_env(enc)), "failed conversion from term: %s", text.c_str());
  return word_constant(enc, wn, is_signed);
}

// Turns the solver's array value into nested WAWRITE nodes over a base array. The writes are taken
// off, the base is rebuilt with a type, and the writes are put back in their old order. An error
// term gives Nil, which the trace filler takes as nothing to record.
node_ptr array_value(ZoltEnc_ptr enc, node_ptr var, SymbType_ptr type, zolt_term value) {
  if (ZOLT_ERROR_TERM(value)) return Nil;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(m_env(enc));
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(m_env(enc));
  SymbType_ptr elem = type;
  // Steps down through array types until the type is no array any more. That innermost type
  // decides signedness and whether values must be turned back into booleans.
  while (SymbType_is_wordarray(elem) || SymbType_is_intarray(elem)) {
    elem = SymbType_is_wordarray(elem) ? SymbType_get_wordarray_subtype(elem) : SymbType_get_intarray_subtype(elem);
  }
  const bool bool_elements = SymbType_is_boolean(elem);
  node_ptr decoded = ZoltEnc_term_to_timed_expr_with_sign(enc, value, SymbType_is_signed_word(elem));
  // Boolean elements travel as words of width 1.
  auto as_bool = [em, bool_elements](node_ptr v) {
    // Constants already written as TRUE or FALSE are left alone, since the conversion from word to
    // boolean is meant for words of width 1.
    if (!bool_elements || v == Nil || node_get_type(v) == TRUE || node_get_type(v) == FALSE) return v;
    return ExprMgr_word1_to_bool(em, v);
  };
  std::vector<std::pair<node_ptr, node_ptr>> writes;
  node_ptr n = decoded;
  // A write is stored as WAWRITE(array, WAWRITE(index, value)), so index and value are the two
  // children of the right child and the array written to is the left one. The walk collects the
  // outermost write first.
  while (n != Nil && node_get_type(n) == WAWRITE) {
    writes.emplace_back(car(cdr(n)), as_bool(cdr(cdr(n))));
    n = car(n);
  }
  if (n != Nil && node_get_type(n) == CONST_ARRAY) {
    OptsHandler_ptr opts = OptsHandler_get_instance(m_env(enc));
    const bool expand = OptsHandler_is_option_registered(opts, "zolt_constant_array_expand_type") &&
                        OptsHandler_get_bool_option_value(opts, "zolt_constant_array_expand_type");
    // The base array must carry a type. It is either written out in full as ITYPE or referred to
    // as TYPEOF the variable, depending on the option; an option that is not registered counts as
    // off.
    node_ptr type_node = expand ? NodeMgr_find_node(nodes, ITYPE, SymbType_to_node(type, nodes), Nil)
                                : NodeMgr_find_node(nodes, TYPEOF, var, Nil);
    n = NodeMgr_find_node(nodes, CONST_ARRAY, type_node, as_bool(cdr(n)));
  }
  // Going backwards restores the nesting. If 2 was written after 1, the list holds 2 then 1, and
  // the rebuilt term has 1 inside and 2 outside. With two writes to one index the outer one
  // decides, so the order must not change.
  for (auto w = writes.rbegin(); w != writes.rend(); ++w) {
    n = NodeMgr_find_node(nodes, WAWRITE, n, NodeMgr_find_node(nodes, WAWRITE, w->first, w->second));
  }
  return n;
}

// The value of a variable at a step read through the values of its bits.
node_ptr value_from_bits(ZoltEnc_ptr enc, BitValues_ptr bits, int step) {
  // One BitValues object is used again for each step of a trace, so the bits of the previous step
  // are cleared first.
  BitValues_reset(bits);
  NodeList_ptr list = BitValues_get_bits(bits);
  ListIter it;
  NODE_LIST_FOREACH(list, it) {
    auto bit = static_cast<node_ptr>(NodeList_get_elem_at(list, it));
    zolt_term constant = ZoltEnc_term_from_timed_var(enc, bit, step);
    zolt_term value = ZOLT_ERROR_TERM(constant) ? zolt_error_term : zolt_get_model_value(enc->env, constant);
    // An unreadable bit is reported on the error stream but does not stop the reading: the
    // extraction below maps the error term to false, and the bit is set to 0.
    if (ZOLT_ERROR_TERM(value))
      zolt_print_last_error(StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(m_env(enc))), enc->env);
    node_ptr b = zolt_model_extract_var_assign(enc, bit, value);
    // Bits are stored by their own index in the encoding, so the order of the list does not
    // matter.
    BitValues_set(bits, BoolEnc_get_index_from_bit(enc->bool_enc, bit),
                  ExprMgr_is_true(MarvoEnv_get_expr_mgr(m_env(enc)), b) ? 1 : 0);
  }
  return BoolEnc_get_value_from_var_bits(enc->bool_enc, bits);
}

// The value of a variable read directly from its constant at a step.
node_ptr value_of_constant(ZoltEnc_ptr enc, node_ptr var, int step) {
  // The lookup may itself fail, in which case the solver is not asked for a value and the error
  // term goes on to the extraction, where the type's default is chosen.
  zolt_term constant = ZoltEnc_term_from_timed_var(enc, var, step);
  zolt_term value = ZOLT_ERROR_TERM(constant) ? zolt_error_term : zolt_get_model_value(enc->env, constant);
  if (ZOLT_ERROR_TERM(value))
    zolt_print_last_error(StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(m_env(enc))), enc->env);
  return zolt_model_extract_var_assign(enc, var, value);
}

// Single entry point for reading one variable at one step. It picks the route by type and owns the
// BitValues just for this read; the trace filler keeps its own set instead, to avoid creating one
// per step.
node_ptr value_at(ZoltEnc_ptr enc, node_ptr var, int step) {
  if (!read_by_bits(enc, var)) return value_of_constant(enc, var, step);
  BitValues_ptr bits = BitValues_create(enc->bool_enc, var);
  node_ptr value = value_from_bits(enc, bits, step);
  BitValues_destroy(bits);
  return value;
}

// ---- All-SMT ----

struct AllSatRecord {
  // The record travels through the solver as its opaque user pointer. The user_data field is the
  // caller's own pointer and is what the callback receives, not the record.
  ZoltEnc_ptr enc;
  Zolt_all_sat_callback callback;
  void* user_data;
  // Chooses the translation of literals: timed expressions that keep their step, or untimed ones
  // without it.
  bool timed;
  // A fatal report (or any exception) of the callback, held until the
  // solver has left its enumeration.
  std::exception_ptr pending;
};

// State for zolt_model_sexp_cb. Models are added by disjunction, so the field has to start as
// false; starting from true would swallow them all.
struct ExprAccumulator {
  ZoltEnc_ptr enc;
  node_ptr models;
  std::exception_ptr pending;
};

// State for zolt_model_bdd_cb. The models field is a BDD reference owned by whoever runs the
// enumeration: it is handed to the caller on success and freed by hand on failure.
struct BddAccumulator {
  ZoltEnc_ptr enc;
  bdd_handle models;
  std::exception_ptr pending;
};

// Runs a model callback's body; an exception is kept and stops the
// enumeration, since it must not unwind through the solver's search.
template <typename Body>
int guarded_callback(std::exception_ptr* pending, Body&& body) {
  try {
    // The body's own result passes through unchanged, so a body can also end the enumeration
    // without an exception by returning 0.
    return body();
  } catch (...) {
    *pending = std::current_exception();
    // Zero asks the solver to stop. The exception waits in pending until the code that started the
    // enumeration throws it again.
    return 0;
  }
}

// Adapts the solver's callback to the one with a node list. The list is owned here and destroyed
// on return or exception, so a callback that wants to keep the literals must copy them.
int zolt_all_sat_model_cb(zolt_term* model, int size, void* user_data) {
  auto rec = static_cast<AllSatRecord*>(user_data);
  return guarded_callback(&rec->pending, [&] {
    teld::Owned<NodeList_destroy> held(NodeList_create());
    NodeList_ptr list = held.get();
    // The solver's array is read from its end, so a model of three literals reaches the list as 2,
    // 1, 0.
    for (int i = size - 1; i >= 0; --i) {
      NodeList_append(list, rec->timed ? ZoltEnc_term_to_timed_expr(rec->enc, model[i])
                                       : ZoltEnc_term_to_untimed_expr_optimized(rec->enc, model[i]));
    }
    return rec->callback(list, rec->user_data);
  });
}

// The variable and step of a model literal's atom; a literal whose atom is
// no copy of a variable is reported.
void literal_var(ZoltEnc_ptr enc, zolt_term lit, node_ptr* var, int* step, bool* negated) {
  *negated = zolt_term_is_not(enc->env, lit) != 0;
  // A negated literal is a not-term whose single argument is the atom. The sign must come off
  // first, because the encoder's lookup knows constants and not their negations.
  zolt_term atom = *negated ? zolt_term_get_arg(lit, 0) : lit;
  ZoltEnc_timed_var_from_term(enc, atom, var, step);
  if (*var == Nil) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(m_env(enc)),
                            "ZoltEnc: the all-SMT literal %s is no variable of the encoding", term_repr(lit).c_str());
  }
}

// Turns one model into a conjunction of timed expressions and adds it to the disjunction. Literals
// read as x at 0, y at 0 and not x at 1 become (x and y) put at step 0, and (not x) put at step 1.
int zolt_model_sexp_cb(zolt_term* model, int size, void* user_data) {
  auto acc = static_cast<ExprAccumulator*>(user_data);
  return guarded_callback(&acc->pending, [&] {
    ZoltEnc_ptr enc = acc->enc;
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(m_env(enc));
    node_ptr result = ExprMgr_true(em);
    node_ptr group = Nil;
    int group_step = -1;
    for (int i = size - 1; i >= 0; --i) {
      node_ptr var = Nil;
      int step = -1;
      bool negated = false;
      literal_var(enc, model[i], &var, &step, &negated);
      node_ptr lit = negated ? ExprMgr_not(em, var) : var;
      // Consecutive literals of one step form one group, put at its step.
      if (group != Nil && step != group_step) {
        // The step has changed, so the finished group is closed with the step it was collected
        // under, before group_step is overwritten below. A step that turns up again later opens a
        // new group, and the conjunction still means the same.
        result = ExprMgr_and(em, result, ZoltEnc_expr_to_timed_expr(enc, group, group_step));
        group = Nil;
      }
      group = ExprMgr_and_nil(em, group, lit);
      group_step = step;
    }
    // The loop closes a group when a different step follows, so the last one is still open here.
    // An empty model has no group and stays true.
    if (group != Nil) result = ExprMgr_and(em, result, ZoltEnc_expr_to_timed_expr(enc, group, group_step));
    acc->models = ExprMgr_or(em, acc->models, result);
    return 1;
  });
}

// Builds the model's cube literal by literal in the BDD encoding and adds it to the running
// disjunction. The held handles release their references even when a report leaves the body
// halfway.
int zolt_model_bdd_cb(zolt_term* model, int size, void* user_data) {
  auto acc = static_cast<BddAccumulator*>(user_data);
  return guarded_callback(&acc->pending, [&] {
    ZoltEnc_ptr enc = acc->enc;
    DDMgr_ptr dd = BddEnc_get_dd_manager(enc->bdd_enc);
    BddHeld cube(dd, bdd_true(dd));
    for (int i = size - 1; i >= 0; --i) {
      node_ptr var = Nil;
      int step = -1;
      bool negated = false;
      literal_var(enc, model[i], &var, &step, &negated);
      // A literal of step 1 is written over the next-state copy of its variable, which lets a
      // model over steps 0 and 1 be read as a transition.
      node_ptr v = step == 1 ? ExprMgr_next(MarvoEnv_get_expr_mgr(m_env(enc)), var, m_table(enc)) : var;
      BddHeld b(dd, BddEnc_expr_to_bdd(enc->bdd_enc, v, Nil));
      if (negated) b.reset(bdd_not(dd, b.get()));
      bdd_and_accumulate(dd, cube.ptr(), b.get());
    }
    bdd_or_accumulate(dd, &acc->models, cube.get());
    return 1;
  });
}

// Shared body of the timed and untimed entry points. The record lives on this stack frame, which
// is enough because the solver uses it during this call.
int all_sat(ZoltEnc_ptr enc, Set_t exprs, Zolt_all_sat_callback callback, void* user_data, bool timed) {
  AllSatRecord rec{enc, callback, user_data, timed, nullptr};
  std::vector<zolt_term> atoms;
  for (Set_Iterator_t it = Set_GetFirstIter(exprs); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    atoms.push_back(ZoltEnc_expr_to_term(enc, static_cast<node_ptr>(Set_GetMember(exprs, it))));
  }
  const int result =
      zolt_all_sat(enc->env, atoms.empty() ? nullptr : atoms.data(), atoms.size(), zolt_all_sat_model_cb, &rec);
  // The exception is checked before the result: the count from an enumeration that a report
  // stopped must not reach the caller.
  if (rec.pending) std::rethrow_exception(rec.pending);
  return result;
}

// The constants of the encodable variables of list at steps from to to.
void important_of(ZoltEnc_ptr enc, NodeList_ptr list, int from, int to, std::vector<zolt_term>* out) {
  // The encoder returns a new list of the variables it really encodes, which this function
  // destroys at the end.
  NodeList_ptr vars = ZoltEnc_get_encodable_vars(enc, list);
  ListIter it;
  NODE_LIST_FOREACH(vars, it) {
    auto v = static_cast<node_ptr>(NodeList_get_elem_at(vars, it));
    // Only truth-valued constants are atoms of the enumeration, and a
    // constant not declared yet has nothing to enumerate.
    if (!SymbType_is_boolean(SymbTable_get_var_type(m_table(enc), v))) continue;
    for (int step = from; step <= to; ++step) {
      zolt_term t = ZoltEnc_term_from_timed_var(enc, v, step);
      // An error term is skipped silently, so callers that need the constants of a step must have
      // the encoder allocate that step beforehand.
      if (!ZOLT_ERROR_TERM(t)) out->push_back(t);
    }
  }
  NodeList_destroy(vars);
}

// Hands the atoms over as a plain array that the caller releases with delete[]. No atoms give null
// and 0, and delete[] on null does nothing.
void to_array(const std::vector<zolt_term>& atoms, zolt_term** terms, int* count) {
  *count = static_cast<int>(atoms.size());
  *terms = nullptr;
  if (atoms.empty()) return;
  *terms = new zolt_term[atoms.size()];
  for (std::size_t i = 0; i < atoms.size(); ++i) (*terms)[i] = atoms[i];
}

// Runs the enumeration of a BDD accumulator over the atoms; an enumeration
// the solver ends early would leave a part of the models.
bdd_handle models_as_bdd(ZoltEnc_ptr enc, zolt_term* atoms, int count) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc->bdd_enc);
  // Returns without running the solver. The callers own the atom array in this case as in the
  // others.
  if (count == 0) return bdd_true(dd);
  BddAccumulator acc{enc, bdd_false(dd), nullptr};
  const int result = zolt_all_sat(enc->env, atoms, static_cast<size_t>(count), zolt_model_bdd_cb, &acc);
  if (acc.pending) {
    // The partial disjunction is released before the throw, as nobody receives it. The error
    // branch below does the same before its report.
    bdd_free(dd, acc.models);
    std::rethrow_exception(acc.pending);
  }
  if (result < 0) {
    bdd_free(dd, acc.models);
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(m_env(enc)), "ZoltEnc: the enumeration of all models %s: %s\n",
                    result == -2 ? "was cut short" : "failed", zolt_last_error_message(enc->env));
  }
  return acc.models;
}

}  // namespace

// Dispatches on the declared type. Enumerations have no case here and end in the internal error;
// value_at and the trace filler read them through their bits, and each bit comes here as a
// boolean.
node_ptr zolt_model_extract_var_assign(ZoltEnc_ptr enc, node_ptr var, zolt_term value) {
  SymbType_ptr type = SymbTable_get_var_type(m_table(enc), var);
  if (SymbType_is_boolean(type)) return boolean_value(enc, var, value);
  if (SymbType_is_integer(type)) return integer_value(enc, value);
  if (SymbType_is_real(type) || SymbType_is_continuous(type)) return real_value(enc, value);
  if (SymbType_is_word(type)) return word_value(enc, type, value);
  if (SymbType_is_wordarray(type) || SymbType_is_intarray(type)) return array_value(enc, var, type, value);
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(m_env(enc)), "ZoltEnc: no model value can be read for %s",
                          node_repr(enc, var).c_str());
}

Trace_ptr Zolt_fill_trace_from_zolt_model_extended(ZoltEnc_ptr enc, int k, Trace_ptr trace, bool block) {
  zolt_env e = enc->env;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(m_env(enc));
  SymbTable_ptr st = m_table(enc);
  // Asking the value of true tells whether the solver has a model at all.
  if (ZOLT_ERROR_TERM(zolt_get_model_value(e, zolt_make_true(e)))) {
    const char* msg = zolt_last_error_message(e);
    if (msg != nullptr && std::strncmp(msg, "unimplemented", 13) == 0) {
      StreamMgr_print_output(MarvoEnv_get_stream_mgr(m_env(enc)), "-- counterexample trace not available\n");
      // The trace is destroyed here, so after a null result the caller must not touch the trace it
      // passed in.
      Trace_destroy(trace);
      return nullptr;
    }
  }
  std::vector<node_ptr> vars;
  NodeList_ptr symbols = Trace_get_symbols(trace);
  ListIter it;
  NODE_LIST_FOREACH(symbols, it) {
    auto s = static_cast<node_ptr>(NodeList_get_elem_at(symbols, it));
    // The symbols of a trace may include more than variables; what is no variable has no constant
    // of its own to read from the model.
    if (SymbTable_is_symbol_var(st, s)) vars.push_back(s);
  }
  if (k < 0) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(m_env(enc)),
                            "%s:%d:%s: Negative counter-example length not allowed (%d)", __FILE__, __LINE__,
                            "Zolt_fill_trace_from_zolt_model_extended", k);
  }
  // Constants for steps 0 to k must exist before they are looked up below. An encoder already
  // extended that far is left as it is.
  if (enc->max_time < k) ZoltEnc_allocates_vars_upto_time(enc, k);
  // The trace already has its first step, so k more are appended and steps[j] is the iterator of
  // step j. With k = 2 there are three entries.
  std::vector<TraceIter> steps{Trace_first_iter(trace)};
  for (int j = 1; j <= k; ++j) steps.push_back(Trace_append_step(trace));

  std::vector<BitValues_ptr> bits(vars.size(), nullptr);
  // Frees the BitValues on every way out, including a report raised while values are read. It
  // refers to the vector itself, so entries filled in after this point are covered, and null
  // entries are skipped.
  struct DropBits {
    std::vector<BitValues_ptr>& v;
    ~DropBits() {
      for (BitValues_ptr b : v) {
        if (b != nullptr) BitValues_destroy(b);
      }
    }
  } drop{bits};
  for (std::size_t i = 0; i < vars.size(); ++i) {
    if (read_by_bits(enc, vars[i])) bits[i] = BitValues_create(enc->bool_enc, vars[i]);
  }
  for (int j = 0; j <= k; ++j) {
    for (std::size_t i = 0; i < vars.size(); ++i) {
      node_ptr v = vars[i];
      // A variable that is itself a bit of the boolean encoding is left out, since it belongs to
      // the encoding of another variable and is not one of the model's own.
      if (bits[i] == nullptr && BoolEnc_is_var_bit(enc->bool_enc, v)) continue;
      node_ptr value = bits[i] != nullptr ? value_from_bits(enc, bits[i], j) : value_of_constant(enc, v, j);
      // An input leads into the next step: its value is shown there.
      const int step = SymbTable_is_symbol_input_var(st, v) ? j + 1 : j;
      // With k = 2, an input read at step 0 is shown at 1 and one read at 1 is shown at 2, while
      // the one read at 2 would need step 3 and is dropped. Step 0 therefore shows no inputs. A
      // Nil value is not recorded either.
      if (step > k || value == Nil) continue;
      Trace_step_put_value(trace, steps[static_cast<std::size_t>(step)], v, value);
      if (block) {
        ZoltEnc_assert_expr(enc, ZoltEnc_expr_to_timed_expr(enc, ExprMgr_not(em, ExprMgr_equal(em, v, value, st)), j));
      }
    }
  }

  // Function values do not depend on a step, so they are stored once for the whole trace after the
  // steps are filled.
  Zolt_models_put_rigid_functions(enc, trace);
  return trace;
}

void Zolt_models_put_rigid_functions(ZoltEnc_ptr enc, Trace_ptr trace) {
  zolt_env e = enc->env;
  zolt_model_iterator mi = zolt_create_model_iterator(e);
  // Without an iterator the trace is left unchanged. The guard that destroys the iterator is
  // created after this test, so it never sees an invalid one.
  if (ZOLT_ERROR_MODEL_ITERATOR(mi)) return;
  struct DropIter {
    zolt_model_iterator i;
    ~DropIter() { zolt_destroy_model_iterator(i); }
  } drop_iter{mi};
  while (zolt_model_iterator_has_next(mi)) {
    zolt_term term, value;
    if (zolt_model_iterator_next(mi, &term, &value) != 0) break;
    // The model also lists plain constants. Those are read per step elsewhere, so just the
    // function applications are kept.
    if (!zolt_term_is_uf(e, term)) continue;
    Trace_rigidfunctions_put_value(trace, ZoltEnc_term_to_untimed_expr(enc, term),
                                   ZoltEnc_term_to_untimed_expr(enc, value));
  }
}

Trace_ptr Zolt_fill_trace_from_zolt_model(ZoltEnc_ptr enc, int k, Trace_ptr trace) {
  return Zolt_fill_trace_from_zolt_model_extended(enc, k, trace, false);
}

Trace_ptr Zolt_create_trace_from_zolt_model(ZoltEnc_ptr enc, NodeList_ptr symbols, TraceType type,
                                            const char* description, int k) {
  Trace_ptr trace = Trace_create(m_table(enc), description, type, symbols, false);
  // The new trace is passed on to the filler, which destroys it when it returns null, so there is
  // nothing to release here.
  return Zolt_fill_trace_from_zolt_model(enc, k, trace);
}

Trace_ptr Zolt_models_create_and_print_trace(ZoltEnc_ptr enc, int k) {
  MarvoEnv_ptr env = m_env(enc);
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  SymbTable_ptr st = m_table(enc);
  NodeList_ptr symbols = NodeList_create();
  // The names are copied, so the loop does not depend on the encoder's own list staying as it is
  // while layers are registered.
  const std::vector<std::string> layers = *BaseEnc_get_committed_layer_names(BASE_ENC(enc));
  for (const std::string& name : layers) {
    // A layer is registered with the trace manager once; the test makes repeated calls harmless.
    if (!TraceMgr_is_layer_registered(traces, name.c_str())) TraceMgr_register_layer(traces, name.c_str());
    SymbLayer_ptr layer = SymbTable_get_layer(st, name.c_str());
    SymbLayerIter iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_STATE_VAR | STT_FROZEN_VAR); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter)) {
      NodeList_append(symbols, SymbLayer_iter_get_symbol(layer, &iter));
    }
  }
  Trace_ptr trace =
      Zolt_create_trace_from_zolt_model(enc, symbols, TRACE_TYPE_CNTEXAMPLE, "ZOLT BMC Counterexample", k);
  NodeList_destroy(symbols);
  if (trace == nullptr) return nullptr;
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(m_env(enc)),
                         "-- as demonstrated by the following execution sequence\n");
  // Registration comes before printing: the plugin call is given no trace and so depends on what
  // the manager already holds.
  TraceMgr_register_trace(traces, trace);
  TraceMgr_execute_plugin(traces, nullptr, -1, -1);
  return trace;
}

node_ptr Zolt_get_timed_var_value(ZoltEnc_ptr enc, node_ptr var, int t) {
  // NEXT(v) asked at step 3 reads v at step 4. The step must have been allocated, otherwise the
  // type's default comes back.
  if (var != Nil && node_get_type(var) == NEXT) return value_at(enc, car(var), t + 1);
  return value_at(enc, var, t);
}

node_ptr _Zolt_get_assign(ZoltEnc_ptr enc, NodeList_ptr vars) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(m_env(enc));
  SymbTable_ptr st = m_table(enc);
  // Starting from true makes an empty list give true. Each new equality is put in front, so the
  // last entry of the list ends up outermost.
  node_ptr result = ExprMgr_true(em);
  ListIter it;
  NODE_LIST_FOREACH(vars, it) {
    auto elem = static_cast<node_ptr>(NodeList_get_elem_at(vars, it));
    const bool next = elem != Nil && node_get_type(elem) == NEXT;
    node_ptr var = next ? car(elem) : elem;
    node_ptr value = value_at(enc, var, next ? 1 : 0);
    // The value was read from the plain variable at step 1, but the equality is stated over
    // NEXT(var), so current and next values of one variable stay apart in the result.
    result = ExprMgr_and(em, ExprMgr_equal(em, next ? ExprMgr_next(em, var, st) : var, value, st), result);
  }
  return result;
}

int Zolt_timed_all_sat(ZoltEnc_ptr enc, Set_t exprs, Zolt_all_sat_callback callback, void* user_data) {
  return all_sat(enc, exprs, callback, user_data, true);
}

int Zolt_untimed_all_sat(ZoltEnc_ptr enc, Set_t exprs, Zolt_all_sat_callback callback, void* user_data) {
  return all_sat(enc, exprs, callback, user_data, false);
}

void Zolt_get_important_vars(ZoltEnc_ptr enc, NodeList_ptr vars, int T, zolt_term** terms, int* count) {
  std::vector<zolt_term> atoms;
  // A null list is accepted and gives no atoms.
  if (vars != nullptr) important_of(enc, vars, 0, T, &atoms);
  to_array(atoms, terms, count);
}

void Zolt_get_important_vars_timed_list(ZoltEnc_ptr enc, NodeList_ptr list, zolt_term** terms, int* count) {
  std::vector<zolt_term> atoms;
  SymbTable_ptr st = m_table(enc);
  ListIter it;
  NODE_LIST_FOREACH(list, it) {
    auto elem = static_cast<node_ptr>(NodeList_get_elem_at(list, it));
    node_ptr var = Nil;
    int step = 0;
    if (elem != Nil && node_get_type(elem) == NEXT) {
      var = car(elem);
      step = 1;
    } else if (elem != Nil && node_get_type(elem) == ATTIME) {
      var = car(elem);
      // ATTIME keeps its step as a number in the right child, so ATTIME(v, 3) means v at step 3. A
      // plain variable keeps the initial step 0.
      step = node_get_int(cdr(elem));
    } else if (elem != Nil && SymbTable_is_symbol_var(st, elem)) {
      var = elem;
    } else {
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(m_env(enc)), "Unknown variable type found in passed list");
    }
    // Must come before the atoms are collected, because important_of drops constants that are not
    // declared yet without a word.
    ZoltEnc_allocates_vars_upto_time(enc, step);
    NodeList_ptr one = NodeList_create();
    NodeList_append(one, var);
    // The range starts and ends at the same step, so this entry adds constants of that step alone.
    // Repeated entries are not merged.
    important_of(enc, one, step, step, &atoms);
    NodeList_destroy(one);
  }
  to_array(atoms, terms, count);
}

node_ptr Zolt_get_all_models_as_expr(ZoltEnc_ptr enc, NodeList_ptr vars, int T) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(m_env(enc));
  if (T == -1) T = enc->max_time;
  zolt_term* atoms = nullptr;
  int count = 0;
  Zolt_get_important_vars(enc, vars, T, &atoms, &count);
  // With no atom the solver would enumerate every atom it knows: the models
  // over nothing are just whether there is one.
  if (count == 0) return ZoltEnc_solve(enc) == ZOLT_SAT ? ExprMgr_true(em) : ExprMgr_false(em);
  ExprAccumulator acc{enc, ExprMgr_false(em), nullptr};
  const int result = zolt_all_sat(enc->env, atoms, static_cast<size_t>(count), zolt_model_sexp_cb, &acc);
  // The array is no longer needed once the enumeration is over, and freeing it here covers the
  // rethrow, the report and the normal return.
  delete[] atoms;
  if (acc.pending) std::rethrow_exception(acc.pending);
  // A part of the models is no answer.
  if (result < 0) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(m_env(enc)), "ZoltEnc: the enumeration of all models %s: %s\n",
                    result == -2 ? "was cut short" : "failed", zolt_last_error_message(enc->env));
  }
  return acc.models;
}

bdd_handle Zolt_get_all_models_as_bdd(ZoltEnc_ptr enc, NodeList_ptr vars, int T) {
  if (T == -1) T = enc->max_time;
  ZoltEnc_allocates_vars_upto_time(enc, T);
  zolt_term* atoms = nullptr;
  int count = 0;
  Zolt_get_important_vars(enc, vars, T, &atoms, &count);
  // Releases the atom array on every way out, including the exceptions that models_as_bdd lets
  // through.
  struct DropAtoms {
    zolt_term* a;
    ~DropAtoms() { delete[] a; }
  } drop{atoms};
  bdd_handle result = models_as_bdd(enc, atoms, count);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc->bdd_enc);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(m_env(enc));
  const std::string stars(59, '*');
  StreamMgr_print_output(streams, "\n%s\n", stars.c_str());
  // The minterms over the support bound the printed lines: a list longer
  // than the bound is only counted.
  bdd_handle support = bdd_support(dd, result);
  // The support is a cube with one node per variable plus the constant node, hence the minus one.
  // A support of 3 variables has size 4, and the count below ranges from 0 to 8.
  const int support_size = bdd_size(dd, support) - 1;
  bdd_free(dd, support);
  const double minterms = bdd_count_minterm(dd, result, support_size);
  if (minterms <= kMaxPrintedMinterms) {
    // dd_printminterm is not given this stream, so what is buffered is flushed first to keep the
    // line of stars ahead of the list.
    std::fflush(StreamMgr_get_output_stream(streams));
    dd_printminterm(dd, result, 0);
  } else {
    StreamMgr_print_output(streams, "-- %.0f minterms, not listed (more than %.0f)\n", minterms, kMaxPrintedMinterms);
  }
  StreamMgr_print_output(streams, "%s\n", stars.c_str());
  // The reference passes to the caller, who has to free it; printing does not consume it.
  return result;
}

// Same enumeration as above for a list that names its own steps, without printing. Allocation of
// the steps happens while the atoms are collected.
bdd_handle Zolt_get_all_models_as_bdd_timed_var_list(ZoltEnc_ptr enc, NodeList_ptr list) {
  zolt_term* atoms = nullptr;
  int count = 0;
  Zolt_get_important_vars_timed_list(enc, list, &atoms, &count);
  struct DropAtoms {
    zolt_term* a;
    ~DropAtoms() { delete[] a; }
  } drop{atoms};
  return models_as_bdd(enc, atoms, count);
}
