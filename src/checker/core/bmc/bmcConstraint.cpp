// Constraints read from text as BEs, and the state variables that tell the
// states of a path apart.
#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/kinds.h"
#include "checker/core/node/node.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/ErrorMgr.h"

namespace {

// Parses the text, checks that it is well-formed, booleanises it and converts it to a BE. Returns
// the BE, or a null result after the report at the end; when the text does not parse, expr_out is
// not written.
be_ptr bmc_utils_costraint_from_string(BeEnc_ptr be_enc, BddEnc_ptr bdd_enc, const char* str, bool accept_next,
                                       node_ptr* expr_out) {
  MarvoEnv_ptr env = Be_Manager_GetEnvironment(BeEnc_get_be_manager(be_enc));
  auto errors = MarvoEnv_get_error_mgr(env);
  node_ptr parsed = Nil;
  const int status =
      accept_next ? Parser_ReadNextExprFromString(env, str, &parsed) : Parser_ReadSimpExprFromString(env, str, &parsed);
  be_ptr result = nullptr;
  // The parser wraps the expression in a node whose kind tells which grammar was read, so the kind
  // must agree with accept_next before car is taken as the expression.
  if (status == 0 && parsed != Nil && node_get_type(parsed) == (accept_next ? NEXTWFF : SIMPWFF)) {
    node_ptr expr = car(parsed);
    // An error raised by type checking, booleanising or conversion ends the block and makes done
    // false instead of leaving this function.
    const bool done = ErrorMgr_protect(errors, [&] {
      TypeChecker_ptr checker = BaseEnc_get_type_checker(BASE_ENC(bdd_enc));
      if (!TypeChecker_is_expression_wellformed(checker, expr, Nil)) {
        ErrorMgr_error_type_system_violation(errors);
      }
      node_ptr bexpr = Compile_detexpr2bexpr(bdd_enc, expr);
      result = Bmc_Conv_Bexp2Be(be_enc, bexpr);
      // Written last, so a caller sees the expression only once its conversion has succeeded.
      if (expr_out != nullptr) *expr_out = expr;
    });
    if (!done) {
      if (expr_out != nullptr) *expr_out = Nil;
      result = nullptr;
    }
  }
  // One report covers every failure above. It stands outside the protected block, which would
  // otherwise catch it.
  if (result == nullptr) ErrorMgr_rpterr(errors, "Conversion from expression to BE (aka RBC) failed.");
  return result;
}

}  // namespace

be_ptr Bmc_Utils_simple_costraint_from_string(BeEnc_ptr be_enc, BddEnc_ptr bdd_enc, const char* str,
                                              node_ptr* expr_out) {
  return bmc_utils_costraint_from_string(be_enc, bdd_enc, str, false, expr_out);
}

be_ptr Bmc_Utils_next_costraint_from_string(BeEnc_ptr be_enc, BddEnc_ptr bdd_enc, const char* str, node_ptr* expr_out) {
  return bmc_utils_costraint_from_string(be_enc, bdd_enc, str, true, expr_out);
}

// Builds a new list of untimed BE variables, not of names. A boolean state variable gives one
// entry, any other state variable one entry per bit: one boolean and one variable of 3 bits give 4
// entries.
NodeList_ptr Bmc_Utils_get_vars_list_for_uniqueness_fsm(BeEnc_ptr be_enc, BoolSexpFsm_ptr fsm) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be_enc));
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc));
  NodeList_ptr vars = SexpFsm_get_vars_list(SEXP_FSM(fsm));
  NodeList_ptr out = NodeList_create();
  ListIter it;
  NODE_LIST_FOREACH(vars, it) {
    auto v = static_cast<node_ptr>(NodeList_get_elem_at(vars, it));
    if (!SymbTable_is_symbol_state_var(st, v)) continue;  // frozen and input variables never differ on a path
    if (SymbType_is_boolean(SymbTable_get_var_type(st, v))) {
      NodeList_append(out, BeEnc_name_to_untimed(be_enc, v));
      continue;
    }
    NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, v);
    ListIter b;
    NODE_LIST_FOREACH(bits, b) {
      NodeList_append(out, BeEnc_name_to_untimed(be_enc, static_cast<node_ptr>(NodeList_get_elem_at(bits, b))));
    }
    // The bit list is released here, while vars, taken from the FSM, is left alone.
    NodeList_destroy(bits);
  }
  return out;
}

// Takes the variables from the boolean FSM attached to the property, so that FSM has to be set on
// prop beforehand.
NodeList_ptr Bmc_Utils_get_vars_list_for_uniqueness(BeEnc_ptr be_enc, Prop_ptr prop) {
  return Bmc_Utils_get_vars_list_for_uniqueness_fsm(be_enc, Prop_get_bool_sexp_fsm(prop));
}
