// The SMT BMC tableaux and LTL problems against independent answers, on
// the cross-engine harness's random models (finite, and with integers and
// reals kept to a few values) and random LTL formulas with past:
// - the tableau of the negated formula for every bound, loop value and
//   option, evaluated on model paths and on arbitrary words, is the truth
//   an explicit evaluator gives: the harness's lasso evaluator on a closed
//   loop, the bounded semantics on the open path;
// - the future and the forced past tableau of a pure-future formula are
//   equivalent for z3;
// - on finite models each LTL problem is satisfiable exactly when the SAT
//   twin's is, at every bound and loop;
// - the LTL problem of each bound, solved by the SMT solver, is
//   satisfiable exactly when brute force finds a refuting path.
#include <functional>
#include <map>
#include <random>
#include <unordered_map>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcBmc.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/be/be.h"
#include "checker/core/compile/compile.h"
#include "checker/core/enc/enc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/mc/model_harness.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sat/SatSolver.h"
#include "checker/core/sat/sat.h"
#include "checker/core/wff/wff.h"
#include "extension/core/compile/TavoxSymbTable.h"
#include "extension/core/zoltrix/bmc/zoltBmcGen.h"
#include "extension/core/zoltrix/bmc/zoltBmcTableau.h"
#include "teld_test_seeds.h"
#include "zolt_bmc_fixture.h"

namespace {

typedef std::vector<harness::State> Word;  // the states at steps 0..k

class ZoltBmcTableauHarnessTest : public ZoltBmcTest {
 protected:
  void SetUp() override {
    ZoltBmcTest::SetUp();
    NL = Bmc_Utils_GetNoLoopback();
    ALL = Bmc_Utils_GetAllLoopbacks();
  }
  void TearDown() override {
    drop_sat_twin();
    ZoltBmcTest::TearDown();
  }
  // A fresh environment with the model and its LTL properties, in core
  // form.
  std::vector<node_ptr> load(const harness::Model& m, const std::vector<harness::FormulaPtr>& fs) {
    restart();
    tavox_symb_table_init(st);
    std::vector<std::string> sections;
    for (const auto& f : fs) sections.push_back("LTLSPEC " + harness::text_of(f));
    model(m.text(sections));
    var_of.clear();
    for (std::size_t k = 0; k < m.vars.size(); ++k) var_of[name(m.vars[k].name.c_str())] = k;
    std::vector<node_ptr> out;
    for (node_ptr l = FlatHierarchy_get_ltlspec(flat()); l != Nil; l = cdr(l)) {
      node_ptr core = Nil;
      EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { core = Compile_FlattenSexp(st, car(car(l)), Nil); })) << err_text();
      out.push_back(core);
    }
    return out;
  }
  node_ptr negated(node_ptr f) { return zolt_bmc_make_nnf(st, ExprMgr_not(em, f)); }
  static void set_variant(OptsHandler_ptr opts, int variant) {
    if (variant == 1) {
      set_bmc_optimized_tableau(opts);
    } else {
      unset_bmc_optimized_tableau(opts);
    }
    if (variant == 2) {
      set_bmc_force_pltl_tableau(opts);
    } else {
      unset_bmc_force_pltl_tableau(opts);
    }
  }
  node_ptr guarded(const std::function<node_ptr()>& build) {
    node_ptr r = Nil;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { r = build(); })) << err_text();
    return r;
  }

  // ---- The explicit evaluator of expressions over timed variables ----
  long long value(node_ptr e, int t, const Word& w) {
    switch (node_get_type(e)) {
      case NUMBER:
        return node_get_int(e);
      case TRUE:
        return 1;
      case FALSE:
        return 0;
      case NEXT:
        return value(car(e), t + 1, w);
      case ATTIME:
        return value(car(e), ExprMgr_attime_get_time(em, e), w);
      case UMINUS:
        return -value(car(e), t, w);
      case ATOM:
      case DOT: {
        auto found = var_of.find(e);
        if (found == var_of.end()) return enum_value(text_of(e));
        if (t < 0 || t >= static_cast<int>(w.size())) {
          ADD_FAILURE() << "time " << t << " outside the word";
          return 0;
        }
        const harness::Var& v = harness_model->vars[found->second];
        const int x = w[static_cast<std::size_t>(t)][found->second];
        return v.kind == 0 ? x : v.kind == 1 ? 1000 + x : v.lo + x;
      }
      case NUMBER_REAL:
      case NUMBER_FRAC:
        return static_cast<long long>(std::strtod(text_of(e).c_str(), nullptr));
      default:
        return holds(e, t, w) ? 1 : 0;
    }
  }
  static long long enum_value(const std::string& text) {
    static const char* const kColours[] = {"red", "green", "blue"};
    for (int i = 0; i < 3; ++i) {
      if (text == kColours[i]) return 1000 + i;
    }
    ADD_FAILURE() << "unknown constant " << text;
    return -1;
  }
  bool holds(node_ptr e, int t, const Word& w) {
    switch (node_get_type(e)) {
      case TRUE:
        return true;
      case FALSE:
        return false;
      case ATTIME:
        return holds(car(e), ExprMgr_attime_get_time(em, e), w);
      case NOT:
        return !holds(car(e), t, w);
      case AND:
        return holds(car(e), t, w) && holds(cdr(e), t, w);
      case OR:
        return holds(car(e), t, w) || holds(cdr(e), t, w);
      case IMPLIES:
        return !holds(car(e), t, w) || holds(cdr(e), t, w);
      case IFF:
      case XNOR:
        return holds(car(e), t, w) == holds(cdr(e), t, w);
      case XOR:
        return holds(car(e), t, w) != holds(cdr(e), t, w);
      case EQUAL:
        return value(car(e), t, w) == value(cdr(e), t, w);
      case NOTEQUAL:
        return value(car(e), t, w) != value(cdr(e), t, w);
      case LT:
        return value(car(e), t, w) < value(cdr(e), t, w);
      case LE:
        return value(car(e), t, w) <= value(cdr(e), t, w);
      case GT:
        return value(car(e), t, w) > value(cdr(e), t, w);
      case GE:
        return value(car(e), t, w) >= value(cdr(e), t, w);
      case DOT:
      case NEXT:
        return value(e, t, w) != 0;
      default:
        ADD_FAILURE() << "kind " << node_get_type(e) << ": " << text_of(e);
        return false;
    }
  }
  // The tableau's boolean structure is shared: each node once per word.
  bool eval(node_ptr e, const Word& w, std::unordered_map<node_ptr, bool>& memo) {
    auto found = memo.find(e);
    if (found != memo.end()) return found->second;
    bool r;
    switch (node_get_type(e)) {
      case AND:
        r = eval(car(e), w, memo) && eval(cdr(e), w, memo);
        break;
      case OR:
        r = eval(car(e), w, memo) || eval(cdr(e), w, memo);
        break;
      case NOT:
        r = !eval(car(e), w, memo);
        break;
      case IFF:
        r = eval(car(e), w, memo) == eval(cdr(e), w, memo);
        break;
      default:
        r = holds(e, 0, w);
    }
    memo[e] = r;
    return r;
  }
  bool eval(node_ptr e, const Word& w) {
    std::unordered_map<node_ptr, bool> memo;
    return eval(e, w, memo);
  }

  // ---- The explicit truth of the negated formula ----
  // The bounded semantics of f (pos) or of its negation on the open path
  // w[0..k]: nothing beyond k holds, so X at k, G and unreleased V fail.
  bool bounded(const harness::FormulaPtr& f, int i, bool pos, const Word& w) {
    const int k = static_cast<int>(w.size()) - 1;
    auto b = [&](const harness::FormulaPtr& g, int j, bool p) { return bounded(g, j, p, w); };
    switch (f->op) {
      case harness::kAtom:
        return f->atom.holds(w[static_cast<std::size_t>(i)]) == pos;
      case harness::kNot:
        return b(f->a, i, !pos);
      case harness::kAnd:
        return pos ? b(f->a, i, true) && b(f->b, i, true) : b(f->a, i, false) || b(f->b, i, false);
      case harness::kOr:
        return pos ? b(f->a, i, true) || b(f->b, i, true) : b(f->a, i, false) && b(f->b, i, false);
      case harness::kImplies:
        return pos ? b(f->a, i, false) || b(f->b, i, true) : b(f->a, i, true) && b(f->b, i, false);
      case harness::kX:
        return i < k && b(f->a, i + 1, pos);
      case harness::kG:
      case harness::kF: {
        // F a, or the negation of G a (F !a); G a and !F a never hold.
        if ((f->op == harness::kG) == pos) return false;
        for (int j = i; j <= k; ++j) {
          if (b(f->a, j, pos)) return true;
        }
        return false;
      }
      case harness::kU:
        for (int j = i; j <= k; ++j) {
          // a U b: b at j, a before; !(a U b) = !a V !b: !a at j, !b up to j.
          bool ok = pos ? b(f->b, j, true) : b(f->a, j, false);
          for (int m = i; ok && m < j + (pos ? 0 : 1); ++m) ok = pos ? b(f->a, m, true) : b(f->b, m, false);
          if (ok) return true;
        }
        return false;
      case harness::kY:
      case harness::kZ:
        // !Y a = Z !a and !Z a = Y !a.
        return ((f->op == harness::kZ) == pos) ? (i == 0 || b(f->a, i - 1, pos)) : (i > 0 && b(f->a, i - 1, pos));
      case harness::kO:
      case harness::kH: {
        const bool some = (f->op == harness::kO) == pos;
        for (int j = 0; j <= i; ++j) {
          if (b(f->a, j, pos) == some) return some;
        }
        return !some;
      }
      case harness::kS:
        for (int j = i; j >= 0; --j) {
          if (pos) {
            // a S b: b at j, a after j up to i.
            bool ok = b(f->b, j, true);
            for (int m = j + 1; ok && m <= i; ++m) ok = b(f->a, m, true);
            if (ok) return true;
          } else {
            // !a T !b: at every j, !b at j or !a somewhere after j up to i.
            bool ok = b(f->b, j, false);
            for (int m = j + 1; !ok && m <= i; ++m) ok = b(f->a, m, false);
            if (!ok) return false;
          }
        }
        return !pos;
      default:
        ADD_FAILURE() << "operator " << f->op;
        return false;
    }
  }
  bool closes(const Word& w, int l) { return w.back() == w[static_cast<std::size_t>(l)]; }
  bool fair(const harness::Model& m, const Word& w, int l) {
    for (const harness::Prop& j : m.justice) {
      bool met = false;
      for (std::size_t t = static_cast<std::size_t>(l); t + 1 < w.size(); ++t) met = met || j.holds(w[t]);
      if (!met) return false;
    }
    return true;
  }
  bool refutes_on_lasso(const harness::Model& m, const harness::FormulaPtr& f, const Word& w, int l) {
    std::vector<int> prefix;
    std::vector<int> loop;
    for (std::size_t t = 0; t + 1 < w.size(); ++t)
      (static_cast<int>(t) < l ? prefix : loop).push_back(m.index_of(w[t]));
    return !m.ltl_on_lasso(f, prefix, loop);
  }
  // The truth of the tableau of !f for the loop value l on w.
  bool expected(const harness::Model& m, const harness::FormulaPtr& f, const Word& w, int l) {
    const int k = static_cast<int>(w.size()) - 1;
    if (Bmc_Utils_IsNoLoopback(l)) return m.justice.empty() && bounded(f, 0, false, w);
    if (!Bmc_Utils_IsAllLoopbacks(l)) return closes(w, l) && fair(m, w, l) && refutes_on_lasso(m, f, w, l);
    if (expected(m, f, w, NL)) return true;
    for (int j = 0; j < k; ++j) {
      if (expected(m, f, w, j)) return true;
    }
    return false;
  }

  // ---- Words ----
  // Random walks of k steps from initial states, and arbitrary words of
  // which some close a loop.
  static std::vector<Word> words(const harness::Model& m, int k, std::mt19937& rng) {
    std::vector<int> starts;
    for (int i = 0; i < m.n_states; ++i) {
      if (m.initial(m.state_of(i))) starts.push_back(i);
    }
    std::vector<Word> out;
    for (int tries = 0; tries < 30 && !starts.empty() && out.size() < 10; ++tries) {
      int s = starts[rng() % starts.size()];
      Word w{m.state_of(s)};
      for (int t = 0; t < k && !m.succ[static_cast<std::size_t>(s)].empty(); ++t) {
        const auto& next = m.succ[static_cast<std::size_t>(s)];
        s = next[rng() % next.size()];
        w.push_back(m.state_of(s));
      }
      if (static_cast<int>(w.size()) == k + 1) out.push_back(w);
    }
    for (int r = 0; r < 8; ++r) {
      Word w;
      for (int t = 0; t <= k; ++t) w.push_back(m.state_of(static_cast<int>(rng() % static_cast<unsigned>(m.n_states))));
      if (k > 0 && r % 2 == 0) w[static_cast<std::size_t>(k)] = w[rng() % static_cast<unsigned>(k)];
      out.push_back(w);
    }
    return out;
  }
  // Every path of k steps from an initial state, or none when there are
  // more than limit.
  static std::vector<Word> all_paths(const harness::Model& m, int k, std::size_t limit) {
    std::vector<Word> out;
    std::vector<int> path;
    std::function<bool()> dfs = [&]() -> bool {
      if (static_cast<int>(path.size()) == k + 1) {
        Word w;
        for (int s : path) w.push_back(m.state_of(s));
        out.push_back(w);
        return out.size() <= limit;
      }
      for (int t : m.succ[static_cast<std::size_t>(path.back())]) {
        path.push_back(t);
        if (!dfs()) return false;
        path.pop_back();
      }
      return true;
    };
    for (int i = 0; i < m.n_states; ++i) {
      if (!m.initial(m.state_of(i))) continue;
      path.assign(1, i);
      if (!dfs()) return {};
    }
    return out;
  }

  // ---- The SAT twin over the same model ----
  void make_sat_twin() {
    Enc_init_be_encoding(env);
    be_enc = BE_ENC(MarvoEnv_get_value(env, ENV_BE_ENCODER));
    BaseEnc_commit_layer(BASE_ENC(be_enc), "model");
    bool_fsm = FsmBuilder_create_boolean_sexp_fsm(MarvoEnv_get_fsm_builder(env), flat(), FlatHierarchy_get_vars(flat()),
                                                  enc, nullptr);
    be_fsm = BeFsm_create_from_sexp_fsm(be_enc, bool_fsm);
  }
  void drop_sat_twin() {
    if (be_fsm != nullptr) BeFsm_destroy(be_fsm);
    if (bool_fsm != nullptr) BoolSexpFsm_destroy(bool_fsm);
    be_fsm = nullptr;
    bool_fsm = nullptr;
  }
  bool sat_twin(node_ptr f, int k, int l) {
    bool result = false;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] {
      node_ptr g = Wff2Nnf(env, ExprMgr_not(em, Compile_detexpr2bexpr(enc, f)));
      Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
      Be_Cnf_ptr cnf = Be_ConvertToCnf(be, Bmc_Gen_LtlProblem(be_fsm, g, k, l), 1,
                                       get_rbc2cnf_algorithm(MarvoEnv_get_opts_handler(env)));
      SatSolver_ptr solver = Sat_CreateNonIncSolver(env, "TinSat");
      SatSolver_add(solver, cnf, SatSolver_get_permanent_group(solver));
      SatSolver_set_polarity(solver, cnf, 1, SatSolver_get_permanent_group(solver));
      result = SatSolver_solve_all_groups(solver) == SAT_RESULT_SAT;
      SatSolver_destroy(solver);
      Be_Cnf_Delete(cnf);
    })) << err_text();
    return result;
  }

  int NL = 0;
  int ALL = 0;
  const harness::Model* harness_model = nullptr;
  std::map<node_ptr, std::size_t> var_of;
  BeEnc_ptr be_enc = nullptr;
  BoolSexpFsm_ptr bool_fsm = nullptr;
  BeFsm_ptr be_fsm = nullptr;
};

std::vector<unsigned> tableau_seeds() {
  return teld_test_seeds<unsigned>("TELD_ZOLT_TABLEAU_SEEDS", {3, 8, 15, 22, 27, 34, 45, 51});
}

TEST_F(ZoltBmcTableauHarnessTest, TableauxAreTheTruthOnPathsAndLassos) {
  long checked = 0;
  long true_on_loops = 0;
  long true_open = 0;
  for (unsigned seed : tableau_seeds()) {
    harness::Model m(seed, seed % 2 == 1);
    m.generate();
    harness_model = &m;
    std::vector<harness::FormulaPtr> ltl = {m.ltl(2), m.ltl(3)};
    const std::vector<node_ptr> formulas = load(m, ltl);
    SCOPED_TRACE(m.text({}));
    std::mt19937 rng(seed);
    OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
    for (std::size_t j = 0; j < ltl.size(); ++j) {
      SCOPED_TRACE(harness::text_of(ltl[j]));
      node_ptr g = negated(formulas[j]);
      for (int k = 0; k <= 3; ++k) {
        const std::vector<Word> ws = words(m, k, rng);
        std::vector<int> loops = {NL, ALL};
        for (int l = 0; l < k; ++l) loops.push_back(l);
        for (int variant = 0; variant < 3; ++variant) {
          set_variant(opts, variant);
          for (int l : loops) {
            node_ptr tableau = guarded([&] { return ZoltBmc_Tableau_GetLtlTableau(fsm, zenc, g, k, l); });
            for (const Word& w : ws) {
              const bool want = expected(m, ltl[j], w, l);
              ASSERT_EQ(eval(tableau, w), want) << "k " << k << " loop " << l << " variant " << variant;
              ++checked;
              if (want && !Bmc_Utils_IsNoLoopback(l) && !Bmc_Utils_IsAllLoopbacks(l)) ++true_on_loops;
              if (want && Bmc_Utils_IsNoLoopback(l)) ++true_open;
            }
          }
        }
      }
    }
    set_variant(opts, 0);
  }
  std::printf("%ld evaluations, %ld true on a lasso, %ld on the open path\n", checked, true_on_loops, true_open);
  EXPECT_GT(true_on_loops, 50);
  EXPECT_GT(true_open, 50);
}

TEST_F(ZoltBmcTableauHarnessTest, FutureAndForcedPastTableauxAreEquivalentForZ3) {
  std::string script;
  int asked = 0;
  // Twice the models of the other checks: one z3 run answers them all.
  std::vector<unsigned> seeds = tableau_seeds();
  for (unsigned s : tableau_seeds()) seeds.push_back(s + 2000);
  for (unsigned seed : seeds) {
    harness::Model m(seed + 500, seed % 2 == 0);
    m.generate();
    // Pure-future formulas, drawn until one has no past operator.
    std::vector<harness::FormulaPtr> ltl;
    for (int tries = 0; tries < 300 && ltl.size() < 3; ++tries) {
      harness::FormulaPtr f = m.ltl(3);
      if (harness::Model::past_depth(f) == 0) ltl.push_back(f);
    }
    harness_model = &m;
    const std::vector<node_ptr> formulas = load(m, ltl);
    for (node_ptr f : formulas) {
      node_ptr g = negated(f);
      ASSERT_TRUE(Zolt_Bmc_Utils_is_pure_future(g));
      for (int k = 0; k <= 4; ++k) {
        std::vector<int> loops = {NL};
        for (int l = 0; l < k; ++l) loops.push_back(l);
        for (int l : loops) {
          node_ptr a = guarded([&] { return ZoltBmcInt_Tableau_GetAtTime(zenc, g, 0, k, l); });
          node_ptr b = guarded([&] { return ZoltBmc_TableauPLTL_GetTableau(zenc, g, k, l); });
          if (a == b) continue;
          char* text = zolt_to_smtlib2(zenv(), ZoltEnc_expr_to_term(zenc, ExprMgr_not(em, ExprMgr_iff(em, a, b))));
          ASSERT_NE(text, nullptr);
          script += "(push 1)\n" + std::string(text) + "\n(check-sat)\n(pop 1)\n";
          zolt_free(text);
          ++asked;
        }
      }
    }
  }
  std::printf("%d tableau pairs proved equivalent by z3\n", asked);
  EXPECT_GT(asked, 80);
  EXPECT_EQ(smt_test::run_solver_lines("z3", script),
            std::vector<std::string>(static_cast<std::size_t>(asked), "unsat"));
}

TEST_F(ZoltBmcTableauHarnessTest, LtlProblemsAgreeWithTheSatTwinAndWithBruteForce) {
  int twins = 0;
  int refuted = 0;
  int verdicts = 0;
  for (unsigned seed : tableau_seeds()) {
    const bool infinite = seed % 2 == 1;
    harness::Model m(seed + 1000, infinite);
    m.generate();
    harness_model = &m;
    std::vector<harness::FormulaPtr> ltl = {m.ltl(2), m.ltl(3)};
    const std::vector<node_ptr> formulas = load(m, ltl);
    SCOPED_TRACE(m.text({}));
    if (!infinite) make_sat_twin();
    OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
    unset_bmc_optimized_tableau(opts);
    for (std::size_t j = 0; j < ltl.size(); ++j) {
      SCOPED_TRACE(harness::text_of(ltl[j]));
      node_ptr g = negated(formulas[j]);
      for (int k = 0; k <= 3; ++k) {
        const std::vector<Word> paths = all_paths(m, k, 3000);
        if (!paths.empty()) {
          bool brute = false;
          for (std::size_t p = 0; p < paths.size() && !brute; ++p) brute = expected(m, ltl[j], paths[p], ALL);
          const bool smt = sat(guarded([&] { return Zolt_Bmc_Gen_LtlProblem(fsm, zenc, g, k, ALL); }));
          EXPECT_EQ(smt, brute) << "bound " << k;
          ++verdicts;
          refuted += brute;
        }
        if (infinite) continue;
        std::vector<int> loops = {NL, ALL};
        for (int l = 0; l < k; ++l) loops.push_back(l);
        for (int l : loops) {
          const bool smt = sat(guarded([&] { return Zolt_Bmc_Gen_LtlProblem(fsm, zenc, g, k, l); }));
          EXPECT_EQ(smt, sat_twin(formulas[j], k, l)) << "bound " << k << " loop " << l;
          ++twins;
        }
      }
    }
    drop_sat_twin();
  }
  std::printf("%d verdicts (%d refuted), %d problems compared with the SAT twin\n", verdicts, refuted, twins);
  EXPECT_GT(verdicts, 20);
  EXPECT_GT(refuted, 5);
  EXPECT_GT(twins, 40);
}

}  // namespace
