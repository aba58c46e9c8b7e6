// Hybrid models compiled from Pexa text in a whole environment with the
// hybrid and extension packages up, and their discretisation: the
// translation, its destination network and the printed sections of its
// processes.
#ifndef TELD_TESTS_HYBRID_CORE_TRANSLATE_HYB2DISC_FIXTURE_H
#define TELD_TESTS_HYBRID_CORE_TRANSLATE_HYB2DISC_FIXTURE_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gmpxx.h>

#include <map>
#include <stdexcept>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/whole_env_fixture.h"
#include "extension/core/zoltrix/tavox.h"
#include "hybrid/core/brelan.h"
#include "hybrid/core/compile/BrelanCompile.h"
#include "hybrid/core/compile/brelan_compile_utils.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "hybrid/core/network/brelan_env_utils.h"
#include "hybrid/core/prop/BrelanProp.h"
#include "hybrid/core/translate/BrelanHyb2Disc.h"
#include "teld_test_exact.h"

// Exact values of the destination's expressions over a pair of states:
// numbers as rationals, booleans, and symbolic constants by their text.
namespace disc_eval {

// A tagged value: kind says which one of q, b and s is meaningful, and the other fields keep
// placeholder contents.
struct Value {
  enum Kind { NUM, BOOL, SYM } kind = NUM;
  mpq_class q;
  bool b = false;
  std::string s;
  // Only the field chosen by kind is compared, and values of different kinds are unequal rather
  // than an error, so the number 1 is not equal to true. GMP compares rationals as canonical
  // fractions, so a q built by hand as 2/4 must be canonicalized before it can equal 1/2.
  bool operator==(const Value& o) const {
    return kind == o.kind && (kind == NUM ? q == o.q : kind == BOOL ? b == o.b : s == o.s);
  }
};
inline Value qv(const mpq_class& q) { return {Value::NUM, q, false, ""}; }
inline Value bv(bool b) { return {Value::BOOL, 0, b, ""}; }
inline Value sv(const std::string& s) { return {Value::SYM, 0, false, s}; }

// Values by name, the next state's under "next(name)".
using Values = std::map<std::string, Value>;

// Walks the expression recursively. The next flag travels down through get, q and b, so every name
// below a NEXT node is read in the next state. An operand of the wrong kind throws instead of
// being converted, which keeps a malformed expression from passing as false or zero.
inline Value eval(node_ptr e, const Values& at, bool next = false) {
  auto get = [&](node_ptr n) { return eval(n, at, next); };
  auto q = [&](node_ptr n) {
    Value v = get(n);
    if (v.kind != Value::NUM) throw std::runtime_error("not a number");
    return v.q;
  };
  auto b = [&](node_ptr n) {
    Value v = get(n);
    if (v.kind != Value::BOOL) throw std::runtime_error("not a boolean");
    return v.b;
  };
  switch (node_get_type(e)) {
    case NUMBER:
    case NUMBER_FRAC:
    case NUMBER_REAL:
      return qv(exact_test::eval(e, {}));
    case TRUE:
      return bv(true);
    case FALSE:
      return bv(false);
    case ATOM:
    case DOT:
    case ARRAY: {
      // An array element's key is built from the index as stored in the node, which is read
      // directly and not evaluated: element 2 of x is looked up as "x[2]", or "next(x[2])" in the
      // next state.
      const std::string n = node_get_type(e) == ARRAY
                                ? exact_test::name_text(car(e)) + "[" + std::to_string(node_get_int(cdr(e))) + "]"
                                : exact_test::name_text(e);
      auto it = at.find(next ? "next(" + n + ")" : n);
      if (it != at.end()) return it->second;
      // An atom without an entry stands for itself as a symbolic constant, even under next. A
      // variable left out of the map therefore shows up only when arithmetic or logic rejects the
      // symbol; in an equality it is compared as text. Dotted names and array elements throw at
      // once.
      if (node_get_type(e) == ATOM) return sv(n);
      throw std::runtime_error("no value for " + n);
    }
    case NEXT:
      // The flag is set, not counted, so a NEXT nested in another still reads the one next state.
      return eval(car(e), at, true);
    case AND:
      // The right operand is evaluated only when the left one is true, so a missing value there
      // goes unnoticed otherwise. OR and IMPLIES short-circuit in the same way.
      return bv(b(car(e)) && b(cdr(e)));
    case OR:
      return bv(b(car(e)) || b(cdr(e)));
    case NOT:
      return bv(!b(car(e)));
    case IMPLIES:
      return bv(!b(car(e)) || b(cdr(e)));
    case IFF:
      return bv(b(car(e)) == b(cdr(e)));
    case EQUAL:
      // Uses get rather than q or b so that symbolic constants can be compared too.
      return bv(get(car(e)) == get(cdr(e)));
    case NOTEQUAL:
      return bv(!(get(car(e)) == get(cdr(e))));
    case LT:
      return bv(q(car(e)) < q(cdr(e)));
    case GT:
      return bv(q(car(e)) > q(cdr(e)));
    case LE:
      return bv(q(car(e)) <= q(cdr(e)));
    case GE:
      return bv(q(car(e)) >= q(cdr(e)));
    case PLUS:
      return qv(q(car(e)) + q(cdr(e)));
    case MINUS:
      return qv(q(car(e)) - q(cdr(e)));
    case TIMES:
    case BRELAN_COEF_TIMES:
      return qv(q(car(e)) * q(cdr(e)));
    case DIVIDE: {
      const mpq_class d = q(cdr(e));
      // Checked here because GMP does not throw on a zero divisor but raises an arithmetic signal,
      // which would end the whole test program.
      if (d == 0) throw std::runtime_error("division by zero");
      return qv(q(car(e)) / d);
    }
    case UMINUS:
      return qv(-q(car(e)));
    case BRELAN_POWER: {
      mpq_class base = q(car(e)), result = 1;
      // The exponent is a plain integer in the node. Base 3/2 with exponent 2 gives 9/4, and
      // exponent 0 leaves 1.
      for (int k = node_get_int(cdr(e)); k > 0; --k) result *= base;
      return qv(result);
    }
    case CASE:
    case IFTHENELSE:
      // The car holds a condition and its value, the cdr the remaining branches. When the rest is
      // a FAILURE node, this is the last branch and its value is returned without testing the
      // condition.
      if (node_get_type(cdr(e)) == FAILURE) return get(cdr(car(e)));
      return b(car(car(e))) ? get(cdr(car(e))) : get(cdr(e));
    default:
      throw std::runtime_error("unexpected kind " + std::to_string(node_get_type(e)));
  }
}

}  // namespace disc_eval

class Hyb2DiscTest : public WholeEnvTest {
 protected:
  static constexpr MarvoPkgPair kHybridLayer{Brelan_init, Brelan_quit};

  void SetUp() override {
    // The base fixture comes first because every later call needs env; TearDown takes the packages
    // down in the reverse order.
    WholeEnvTest::SetUp();
    Tavox_Init(env);
    Hreltl_Init(env);
    BrelanProp_init(env);
    BrelanCompile_init(env);
    // The translation's environment starts the whole hybrid layer.
    brelan_env_utils_register_layer(env, &kHybridLayer);
    status = BrelanCompile_get_status(env);
  }
  void TearDown() override {
    // Goes first, while the packages it was created under are still up. The pointer stays null in
    // tests that only compile.
    if (translation != nullptr) BrelanHyb2Disc_destroy(translation);
    brelan_env_utils_unregister_layer(env);
    BrelanCompile_quit(env);
    BrelanProp_quit(env);
    Hreltl_Quit(env);
    Tavox_Quit(env);
    for (const std::string& f : files) std::remove(f.c_str());
    WholeEnvTest::TearDown();
  }
  // Reads and compiles a hybrid model; the error stream's text in *report.
  bool compile(const std::string& text, std::string* report = nullptr) {
    char name[] = "/tmp/brelan_hyb2disc_XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // parser opens the file.
    std::ofstream(name) << text;
    files.push_back(name);
    int rc = BrelanParseFile(env, status, name);
    if (rc == 0) rc = BrelanCompileModel(env, status, false);
    const std::string e = errors();
    if (report != nullptr) *report = e;
    return rc == 0;
  }
  BrelanNetworkHybridAsync_ptr source() { return static_cast<BrelanNetworkHybridAsync_ptr>(BrelanGetModel(env)); }
  // Discretises the compiled model; false (the report in *report) when the
  // translation stopped.
  bool discretize(BrelanHyb2DiscOpt_ptr opt, std::string* report = nullptr) {
    translation = BrelanHyb2Disc_create(env, source(), opt);
    // The options are consumed here, so a caller must not use or destroy opt afterwards.
    BrelanHyb2DiscOpt_destroy(opt);
    // A translation that stops on an error makes the protected call return false; the object still
    // exists and is left to TearDown.
    const bool done = ErrorMgr_protect(errmgr, [&] { BrelanTranslateBase_translate(base()); });
    const std::string e = errors();
    if (report != nullptr) *report = e;
    return done;
  }
  // The options of the system's callers, with the untime mode, clock and
  // merge asked for.
  static BrelanHyb2DiscOpt_ptr options(int mode = 1, bool time_var = false, bool merge = true, bool avoid = false) {
    // The create call takes avoid before time_var, unlike this function's own parameters. Both are
    // bool, so a swap would compile silently.
    return BrelanHyb2DiscOpt_create(mode, avoid, time_var, merge, false, false, 0, 0, 0, true);
  }
  BrelanTranslateBase_ptr base() { return BRELAN_TRANSLATE_BASE(translation); }
  MarvoEnv_ptr dst() { return BrelanTranslateBase_get_dst_env(base()); }
  BrelanNetworkDiscAsync_ptr result() {
    return static_cast<BrelanNetworkDiscAsync_ptr>(BrelanTranslateBase_get_dst_model(base()));
  }
  // The discrete process of that instance name (empty: the main one).
  BrelanNetworkProcDisc_ptr process(const std::string& name) {
    MarvoEnv_ptr d = dst();
    node_ptr n = Nil;
    if (!name.empty()) {
      NodeMgr_ptr dn = MarvoEnv_get_node_mgr(d);
      // The name is built with the destination's own node and string managers, as DOT over Nil and
      // the atom, because the lookup is made in the destination network.
      n = NodeMgr_find_node(
          dn, DOT, Nil,
          NodeMgr_find_node(dn, ATOM, (node_ptr)UStringMgr_find_string(MarvoEnv_get_string_mgr(d), name.c_str()), Nil));
    }
    return BRELAN_NETWORK_PROC_DISC(BrelanNetwork_find_process_by_name(BRELAN_NETWORK(result()), n));
  }
  node_ptr dst_atom(const char* text) {
    return NodeMgr_find_node(MarvoEnv_get_node_mgr(dst()), ATOM,
                             (node_ptr)UStringMgr_find_string(MarvoEnv_get_string_mgr(dst()), text), Nil);
  }
  std::string print_dst(node_ptr e) {
    // An absent section prints as empty text.
    if (e == Nil) return "";
    char* text = sprint_node(MarvoEnv_get_wff_printer(dst()), e);
    std::string out = text;
    std::free(text);
    return out;
  }
  std::string trans_of(const std::string& name) {
    return print_dst(SexpFsm_get_trans(BrelanNetworkProcDisc_get_fsm(process(name))));
  }
  std::string init_of(const std::string& name) {
    return print_dst(SexpFsm_get_init(BrelanNetworkProcDisc_get_fsm(process(name))));
  }
  // The process's section with the destination's defines expanded.
  node_ptr expanded(node_ptr e) { return Compile_FlattenSexpExpandDefine(MarvoEnv_get_symb_table(dst()), e, Nil); }
  node_ptr trans_node(const std::string& name) {
    return expanded(SexpFsm_get_trans(BrelanNetworkProcDisc_get_fsm(process(name))));
  }
  bool trans_holds(const std::string& name, const disc_eval::Values& at) {
    // The map needs both states' values, for example "x" and "next(x)", for the variables the
    // relation reads.
    return disc_eval::eval(trans_node(name), at).b;
  }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  BrelanCompileStruct_ptr status = nullptr;
  BrelanHyb2Disc_ptr translation = nullptr;
  std::vector<std::string> files;
};

#endif
