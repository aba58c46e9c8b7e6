// The texts of failure-mode-and-effects analysis: properties whose
// counterexamples reach the top-level event under one failure
// configuration, the literals of a state, and the example-trace file names.
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/dd/dd.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/sa/saFmea.h"
#include "safety/core/sa/saFmea_private.h"
#include "safety/core/sa/utils/saExprUtils.h"

bool sa_fmea_value_in_state(BddEnc_ptr enc, bdd_handle state, node_ptr var, std::string* value) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  add_handle s = bdd_to_add(dd, state);
  add_handle a = BddEnc_expr_to_add(enc, var, Nil);
  add_handle r = add_if_then(dd, s, a);
  node_ptr v = add_value(dd, r);
  add_free(dd, r);
  add_free(dd, a);
  add_free(dd, s);
  // The value of one path of the state: a state that leaves the variable
  // open puts no constraint on it, and the literal is left out rather than
  // given a value the state does not fix.
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  bdd_handle eq = BddEnc_expr_to_bdd(enc, ExprMgr_equal(exprs, var, v, nullptr), Nil);
  const bool fixed = bdd_leq(dd, state, eq);
  bdd_free(dd, eq);
  if (fixed) *value = sa_printed(env, v);
  return fixed;
}

void generate_file_name(const char* prefix, int kind, int index, std::string* out) {
  *out = prefix != nullptr ? prefix : "";
  if (kind == 0) {
    *out += "fault_cfg";
  } else if (kind == 1) {
    *out += "fmea_trace";
  } else {
    error_unreachable_code();
  }
  if (index >= 0) {
    *out += "_";
    *out += std::to_string(index);
  }
  *out += ".trc";
}

namespace {

// The literals of the listed variables in the state: every one, or with
// skip_false those whose value is not FALSE; each separated from the text
// before it by " & ", the first one too when lead.
void state_literals(BddEnc_ptr enc, bdd_handle state, node_ptr vars, std::string* out, bool skip_false, bool lead) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  bool first = !lead;
  for (node_ptr l = vars; l != Nil; l = cdr(l)) {
    std::string value;
    if (!sa_fmea_value_in_state(enc, state, car(l), &value)) continue;
    if (skip_false && value == "FALSE") continue;
    if (!first) *out += " & ";
    first = false;
    *out += sa_printed(env, car(l));
    *out += " = ";
    *out += value;
  }
}

void fmea_text(BddEnc_ptr enc, const char* head, node_ptr tle, bdd_handle state, node_ptr vars, std::string* out) {
  *out = head;
  *out += sa_printed(ENV_OBJ_GET_ENV(enc), tle);
  *out += ")";
  state_literals(enc, state, vars, out, false, true);
  *out += ")";
}

}  // namespace

void Minterm2String(BddEnc_ptr enc, bdd_handle state, node_ptr vars, std::string* out) {
  state_literals(enc, state, vars, out, false, false);
}

void GenerateFmeaString(BddEnc_ptr enc, node_ptr tle, bdd_handle state, node_ptr vars, std::string* out) {
  fmea_text(enc, "AG ! ((", tle, state, vars, out);
}

void GenerateFmeaStringBmc(BddEnc_ptr enc, node_ptr tle, bdd_handle state, node_ptr vars, std::string* out) {
  fmea_text(enc, "G ! ((", tle, state, vars, out);
}

void GenerateFmeaStringProp(BddEnc_ptr enc, node_ptr tle, bdd_handle state, node_ptr vars, std::string* out) {
  fmea_text(enc, "((", tle, state, vars, out);
}

void GenerateNmFmeaString(BddEnc_ptr enc, node_ptr tle, node_ptr implicant, node_ptr vars, std::string* out, bool ltl) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  *out = ltl ? "G ! ((" : "AG ! ((";
  *out += sa_printed(env, tle);
  *out += ")";
  for (node_ptr l = vars; l != Nil; l = cdr(l)) {
    node_ptr value = Nil;
    *out += " & ";
    *out += sa_printed(env, car(l));
    *out += " = ";
    // A variable the implicant does not mention is at its nominal value.
    *out += retrieve_var_value(car(l), implicant, &value) != 0 ? sa_printed(env, value) : std::string("FALSE");
  }
  *out += ")";
}

void bdd2string(BddEnc_ptr enc, bdd_handle state, node_ptr vars, std::string* out, bool with_false) {
  out->clear();
  state_literals(enc, state, vars, out, !with_false, false);
}
