// The tableau self-test: random formulas, the loop description, the
// formula printer and the property files.
#include "checker/core/bmc/bmcTest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <random>
#include <string>

#include "checker/core/bmc/bmcBmc.h"
#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/wff.h"
#include "kit/OutputFile.h"

namespace {

// Numbers the properties written since the last reset, across calls.
int test_counter = 0;
// The generator of random formulas: seeded, and restarted with the counter,
// so that a run of tests is reproducible and touches no one else's rand().
std::mt19937 test_rng(0x5eed);

// One draw takes 32 random bits, which is one step of the 32-bit engine, and the result stays
// below 1. So floor(draw * m) lies in 0..m-1, and the sequence of draws alone decides which
// formula comes out.
double test_draw() { return std::generate_canonical<double, 32>(test_rng); }

// offset counts current-state variables from the first one and must stay below their number.
node_ptr test_state_var(BeEnc_ptr enc, int offset) {
  const int first = BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_CURR);
  return BeEnc_index_to_name(enc, BeEnc_get_var_index_with_offset(enc, first, offset, BE_VAR_TYPE_CURR));
}

// Opens a property file inside dir through the safe writer, never through
// a symbolic link: when fresh, a new file (replacing an old one when
// closed) with the model header; otherwise appended to.
std::FILE* test_open(BeEnc_ptr enc, const char* dir, const char* name, bool fresh) {
  const std::string path = std::string(dir).append("/").append(name);
  std::FILE* f = fresh ? teld::fopen_staged(path.c_str(), teld::OutputMode::kReplace)
                       : teld::fopen_output_file(path.c_str(), teld::OutputMode::kAppend);
  if (f == nullptr) return nullptr;
  // The header may stand only once per file, so later tests append nothing but their property. The
  // names p0, p1 and so on are the ones test_var_number gives the state variables.
  if (fresh) {
    std::fprintf(f, "MODULE main\nVAR\n");
    for (int i = 0; i < BeEnc_get_state_vars_num(enc); ++i) std::fprintf(f, "p%d: boolean;\n", i);
  }
  return f;
}

// The name number of an untimed variable: its place in the encoding's
// untimed layout (current-state variables first), so that the state
// variables are p0..p(n-1) as the file header declares them. The BE index
// itself is a physical one and need not start at 0 nor be contiguous.
int test_var_number(BeEnc_ptr enc, int index) {
  constexpr int kUntimed = BE_VAR_TYPE_CURR | BE_VAR_TYPE_FROZEN | BE_VAR_TYPE_INPUT | BE_VAR_TYPE_NEXT;
  int n = 0;
  for (int i = BeEnc_get_first_untimed_var_index(enc, kUntimed); BeEnc_is_var_index_valid(enc, i);
       i = BeEnc_get_next_var_index(enc, i, kUntimed), ++n) {
    if (i == index) return n;
  }
  // index is no untimed variable of this encoding.
  return -1;
}

bool test_close(std::FILE* f) {
  // The flush forces buffered text out, so that a full disk shows up here and not unnoticed at the
  // close.
  const bool ok = std::fflush(f) == 0 && std::ferror(f) == 0;
  // fclose stands first in the condition so that f is closed even when an earlier write has
  // failed.
  return std::fclose(f) == 0 && ok;
}

// Prints a run of the same unary operator with loops, so the recursion does not deepen with the
// length of the run. For X X X p1 it counts n = 3, writes "X(" three times, prints p1 through
// bmc_test_bexpr_output and closes three parentheses: X(X(X(p1))).
void test_chain(BeEnc_ptr enc, std::FILE* out, node_ptr wff, const char* op) {
  const int kind = node_get_type(wff);
  int n = 0;
  for (; node_get_type(wff) == kind; wff = car(wff)) ++n;
  for (int i = 0; i < n; ++i) std::fputs(op, out);
  bmc_test_bexpr_output(enc, out, wff);
  for (int i = 0; i < n; ++i) std::fputs(")", out);
}

}  // namespace

// The two belong together: counter 0 makes the next test start its files anew, and the seed, the
// same as at program start, makes it draw the same formulas again.
void Bmc_TestReset() {
  test_counter = 0;
  test_rng.seed(0x5eed);
}

// Draws an operator or a state variable and recurses for the operands. Both limits fall by one per
// level and each operand gets its own copy, so the smaller limit bounds the nesting: with
// max_depth 2 and max_conns 5, at most three operators nest above a variable. Needs at least one
// state variable, since the leaves are drawn from those alone.
node_ptr bmc_test_gen_wff(BeEnc_ptr enc, int max_depth, int max_conns, bool use_past) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(enc));
  const int n = BeEnc_get_state_vars_num(enc);
  int c;
  if (use_past) {
    // c lies in 1..n+15: 1 to 15 pick an operator, 16 and up a variable. With n = 3, c = 16, 17
    // and 18 stand for the offsets 0, 1 and 2.
    c = static_cast<int>(std::floor(test_draw() * (n + 15))) + 1;
  } else {
    int c0;
    // Draws 10 to 14 would become c = 11 to 15, the past operators. Drawing again, instead of
    // mapping them elsewhere, keeps the remaining choices equally likely.
    do {
      c0 = static_cast<int>(std::floor(test_draw() * (n + 15)));
    } while (c0 >= 10 && c0 <= 14);
    c = c0 + 1;
  }
  // The draw for c is already spent here. Testing the limits before it would shift all later draws
  // and give other formulas for the same seed.
  if (max_depth < 0 || max_conns < 0) {
    return test_state_var(enc, static_cast<int>(std::floor(static_cast<float>(n) * test_draw())));
  }
  if (c >= 16) return test_state_var(enc, c - 16);
  auto sub = [&] { return bmc_test_gen_wff(enc, max_depth - 1, max_conns - 1, use_past); };
  // The operands are built in separate statements because C++ leaves the evaluation order of call
  // arguments open, and both draw from the same generator. Nested in the call to make, they could
  // swap from one compiler to another.
  auto binary = [&](node_ptr (*make)(NodeMgr_ptr, node_ptr, node_ptr)) {
    node_ptr right = sub();  // the right operand first
    node_ptr left = sub();
    return make(nodes, left, right);
  };
  switch (c) {
    case 1:
      return Wff_make_not(nodes, sub());
    case 2:
      return binary(Wff_make_or);
    case 3:
      return binary(Wff_make_and);
    case 4:
      return binary(Wff_make_implies);
    case 5:
      return binary(Wff_make_iff);
    case 6:
      return Wff_make_opnext(nodes, sub());
    case 7:
      return Wff_make_eventually(nodes, sub());
    case 8:
      return Wff_make_globally(nodes, sub());
    case 9:
      return binary(Wff_make_until);
    case 10:
      return binary(Wff_make_releases);
    case 11:
      return Wff_make_opprec(nodes, sub());
    case 12:
      return Wff_make_once(nodes, sub());
    case 13:
      return Wff_make_historically(nodes, sub());
    case 14:
      return binary(Wff_make_since);
    // Only c = 15 arrives here, as larger values have returned a variable above.
    default:
      return binary(Wff_make_triggered);
  }
}

// Says in LTL that the path loops: from step l on, each state variable has the value it will have
// k-l steps later. For k = 3, l = 1 and one variable p0 this is X(G(p0 <-> X(X(p0)))), so state 1
// equals state 3, state 2 equals state 4, and so on.
node_ptr bmc_test_mk_loopback_ltl(BeEnc_ptr enc, int k, int l) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(enc));
  node_ptr same = Nil;
  for (int i = BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_CURR); BeEnc_is_var_index_valid(enc, i);
       i = BeEnc_get_next_var_index(enc, i, BE_VAR_TYPE_CURR)) {
    node_ptr v = BeEnc_index_to_name(enc, i);
    node_ptr eq = Wff_make_iff(nodes, v, Wff_make_opnext_times(nodes, v, k - l));
    same = same == Nil ? eq : Wff_make_and(nodes, same, eq);
  }
  // Without state variables there is nothing to compare; truth keeps Nil out of the formula built
  // below.
  if (same == Nil) same = Wff_make_truth(nodes);
  return Wff_make_opnext_times(nodes, Wff_make_globally(nodes, same), l);
}

// Prints a formula in the syntax of the property files. Each operator brings its own parentheses,
// so the text does not depend on the precedence rules of the reader.
void bmc_test_bexpr_output(BeEnc_ptr enc, std::FILE* out, node_ptr wff) {
  if (wff == Nil) return;
  auto bin = [&](const char* op) {
    std::fputs("(", out);
    bmc_test_bexpr_output(enc, out, car(wff));
    std::fputs(op, out);
    bmc_test_bexpr_output(enc, out, cdr(wff));
    std::fputs(")", out);
  };
  // op already holds the opening parenthesis, as in "G(", so only the closing one is added here.
  auto un = [&](const char* op) {
    std::fputs(op, out);
    bmc_test_bexpr_output(enc, out, car(wff));
    std::fputs(")", out);
  };
  switch (node_get_type(wff)) {
    case TRUE:
      std::fputs("TRUE", out);
      return;
    case FALSE:
      std::fputs("FALSE", out);
      return;
    case IMPLIES:
      bin(" -> ");
      return;
    case IFF:
      bin(" <-> ");
      return;
    case OR:
      bin(" | ");
      return;
    case AND:
      bin(" & ");
      return;
    case SINCE:
      bin(" S ");
      return;
    case UNTIL:
      bin(" U ");
      return;
    case TRIGGERED:
      bin(" T ");
      return;
    case RELEASES:
      bin(" V ");
      return;
    case NOT:
      un("!(");
      return;
    case OP_GLOBAL:
      un("G(");
      return;
    case OP_FUTURE:
      un("F(");
      return;
    case OP_HISTORICAL:
      un("H(");
      return;
    case OP_ONCE:
      un("O(");
      return;
    case OP_NEXT:
      test_chain(enc, out, wff, "X(");
      return;
    case OP_PREC:
      test_chain(enc, out, wff, "Y(");
      return;
    case OP_NOTPRECNOT:
      test_chain(enc, out, wff, "Z(");
      return;
    default:
      break;
  }
  // What is no operator above is taken for a variable name. It is printed as its p number, not by
  // its model name, to match the declarations in the file header.
  be_ptr v = BeEnc_name_to_untimed(enc, wff);
  if (v == nullptr) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(enc)),
                            "bmc_test_bexpr_output: given wff atom isn' in BE environ\n");
  }
  std::fprintf(out, "p%d", test_var_number(enc, Be_Var2Index(BeEnc_get_be_manager(enc), v)));
}

// Writes one numbered property about wff or, when wff is Nil, about a random formula whose top
// operator kind selects. A given formula is used as it stands, and kind is then ignored.
int Bmc_Test_test_tableau(MarvoEnv_ptr env, node_ptr wff, int kind, int max_depth, int max_conns, bool use_past,
                          bool cross_comparison, int k, int l, const char* dir) {
  // Returns before any draw or count, so such a call does not disturb the sequence of tests.
  if (dir == nullptr) return 1;
  BeEnc_ptr enc = BeFsm_get_be_encoding(MarvoEnv_get_be_fsm(env));
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(enc));
  if (wff == Nil) {
    auto one = [&] { return bmc_test_gen_wff(enc, max_depth, max_conns, use_past); };
    auto two = [&](node_ptr (*make)(NodeMgr_ptr, node_ptr, node_ptr)) {
      // Right before left in separate statements, as in bmc_test_gen_wff, to keep the draws in a
      // fixed order.
      node_ptr right = one();
      node_ptr left = one();
      return make(nodes, left, right);
    };
    switch (kind) {
      case 0:
        wff = one();
        break;
      case 1:
        wff = Wff_make_globally(nodes, one());
        break;
      case 2:
        wff = Wff_make_eventually(nodes, one());
        break;
      case 3:
        wff = two(Wff_make_until);
        break;
      case 4:
        wff = two(Wff_make_releases);
        break;
      case 5:
        wff = Wff_make_historically(nodes, one());
        break;
      case 6:
        wff = Wff_make_once(nodes, one());
        break;
      case 7:
        wff = two(Wff_make_since);
        break;
      case 8:
        wff = two(Wff_make_triggered);
        break;
      default:
        fatal_unreachable_code("core/bmc/bmcTest", __LINE__, "Bmc_Test_test_tableau");
    }
    wff = Wff2Nnf(env, wff);
  }
  // Taken before the counter moves, and shared by both files of a cross comparison. The counter
  // rises only after the files are open, so when the first test cannot open them, the next one
  // still starts fresh.
  const bool fresh = test_counter == 0;
  const std::string loop = Bmc_Utils_ConvertLoopFromInteger(l);
  auto header = [&](std::FILE* f) {
    std::fprintf(f, "\n\n-- Property %d (k=%d, l=%s, max_depth=%d, max_conns=%d): \n", test_counter, k, loop.c_str(),
                 max_depth, max_conns);
    std::fprintf(f, "LTLSPEC ");
  };
  if (!cross_comparison) {
    node_ptr tableau = Bmc_Conv_Be2Bexp(enc, Bmc_GetTestTableau(enc, wff, k, l));
    // With a loopback, the premise also has to say that the path really loops; without one, the
    // tableau stands alone as the premise.
    if (!Bmc_Utils_IsNoLoopback(l)) tableau = Wff_make_and(nodes, tableau, bmc_test_mk_loopback_ltl(enc, k, l));
    std::FILE* f = test_open(enc, dir, "Bmc_TestTableau.duz", fresh);
    if (f == nullptr) return 1;
    header(f);
    ++test_counter;
    std::fprintf(f, "\n");
    bmc_test_bexpr_output(enc, f, Wff_make_implies(nodes, tableau, wff));
    std::fprintf(f, "\n\n");
    return test_close(f) ? 0 : 1;
  }
  // The two files carry the same property number but different text: the BMC file gets the bare
  // formula, the BDD file the formula under the premise that the path loops from k back to l.
  std::FILE* bmc = test_open(enc, dir, "Bmc_TestTableau_BMC.duz", fresh);
  std::FILE* bdd = bmc != nullptr ? test_open(enc, dir, "Bmc_TestTableau_BDD.duz", fresh) : nullptr;
  if (bdd == nullptr) {
    if (bmc != nullptr) std::fclose(bmc);
    return 1;
  }
  header(bmc);
  header(bdd);
  ++test_counter;
  std::fprintf(bmc, "\n");
  std::fprintf(bdd, "\n");
  bmc_test_bexpr_output(enc, bmc, wff);
  bmc_test_bexpr_output(enc, bdd, Wff_make_implies(nodes, bmc_test_mk_loopback_ltl(enc, k, l), wff));
  std::fprintf(bmc, "\n\n");
  std::fprintf(bdd, "\n\n");
  // Both files are closed before the results are combined; a short-circuit over the two calls
  // would leave the second one open after a failure of the first.
  const bool ok_bmc = test_close(bmc);
  const bool ok_bdd = test_close(bdd);
  return ok_bmc && ok_bdd ? 0 : 1;
}
