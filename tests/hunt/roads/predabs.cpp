// Road "predabs": predicate abstraction by every engine (SMT by fm, lw and
// all-SMT, hybrid and its variants, structural) of random models over reals
// and a boolean, onto random linear predicates; z3 proves each abstract
// initial condition and transition relation equivalent to the existential
// projection of the concrete one onto the predicates (and the mirrored
// boolean), and our SMT solver proves the engines' machines equal.
#include <cstdio>
#include <functional>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileString.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/abstraction/AbstractionMgr.h"
#include "extension/core/abstraction/abstraction.h"
#include "extension/core/zoltrix/tavox.h"
#include "hunt.h"
#include "smt/api/zoltrix.h"
#include "teld_test_exact.h"

namespace hunt {
namespace {

// One way of building the abstraction: a label used in notes and failure messages, and a function
// that edits a freshly defaulted option record. An engine therefore has to set just the fields in
// which it differs from the defaults.
struct Engine {
  std::string name;
  std::function<void(AbstractionOpts&)> set;
};

const std::vector<Engine>& engines() {
  // Makes a setter for one combination of hybrid switches. The inner lambda captures by value
  // because it is stored in the table and runs long after these parameters are gone. The threshold
  // value is written even when the threshold switch is off.
  auto hybrid = [](bool partitioning, bool threshold, bool dagostino, bool backjumping) {
    return [=](AbstractionOpts& o) {
      o.engine = ABSTRACTION_ENGINE_HYBRID;
      o.hybrid.partitioning = partitioning;
      o.hybrid.threshold = threshold;
      o.hybrid.threshold_value = 3;
      o.hybrid.dagostino = dagostino;
      o.hybrid.backjumping = backjumping;
    };
  };
  // The order matters: the first entry becomes results_[0], the machine that the oracle compares
  // with each of the others. The table is built on the first call and shared afterwards, so the
  // returned reference stays valid.
  static const std::vector<Engine> all{
      {"smt-allsmt",
       [](AbstractionOpts& o) {
         o.engine = ABSTRACTION_ENGINE_ZOLT;
         o.zolt.engine = QE_ZOLT_ALLSMT;
       }},
      {"smt-fm",
       [](AbstractionOpts& o) {
         o.engine = ABSTRACTION_ENGINE_ZOLT;
         o.zolt.engine = QE_ZOLT_FM;
       }},
      {"smt-lw",
       [](AbstractionOpts& o) {
         o.engine = ABSTRACTION_ENGINE_ZOLT;
         o.zolt.engine = QE_ZOLT_LW;
       }},
      {"hybrid", hybrid(false, false, false, false)},
      {"hybrid-partitioned", hybrid(true, false, false, false)},
      {"hybrid-threshold", hybrid(true, true, false, false)},
      {"hybrid-dagostino", hybrid(true, false, true, false)},
      {"hybrid-backjumping", hybrid(false, false, false, true)},
      {"hybrid-all", hybrid(true, true, true, true)},
      {"structural",
       [](AbstractionOpts& o) {
         o.engine = ABSTRACTION_ENGINE_STRUCTURAL;
         o.zolt.engine = QE_ZOLT_ALLSMT;
       }},
  };
  return all;
}

// SMT-LIB text of an abstract expression: next(v) is the constant v_n.
std::string smt_text(node_ptr e) {
  // The callback returns true only for NEXT nodes, whose text it supplies itself; for other nodes
  // it returns false. For example next(a0) becomes a0_n, which is the constant that generate
  // declares in the header.
  return exact_test::smt_with(e, [](node_ptr n, std::string* out) {
    if (node_get_type(n) != NEXT) return false;
    *out = exact_test::smt(car(n)) + "_n";
    return true;
  });
}

// The abstract machine of one engine, made in an environment of its own
// from model.duz with the case's predicates: its initial condition and
// transition relation as SMT-LIB text, or false with the reason.
bool abstract_machine(const std::string& dir, const Case& c, const Engine& engine, std::string& init,
                      std::string& trans, std::string& why) {
  // Each call builds and destroys a whole environment, so no symbol table, encoding or option
  // carries over from one engine to the next. The steps depend on each other: read and flatten,
  // encode, build the concrete machine, abstract it, copy the result out as text, tear down.
  MarvoEnv_ptr env = MarvoEnv_create();
  CInit_init(env);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  set_bdd_static_order_heuristics(opts, BDD_STATIC_ORDER_HEURISTICS_NONE);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  // Both streams go to temporary files. The error one is read back by error_text to explain a
  // failure; the output one is never read, which keeps the checker's chatter out of the run.
  std::FILE* err = std::tmpfile();
  std::FILE* out = std::tmpfile();
  StreamMgr_set_error_stream(streams, err);
  StreamMgr_set_output_stream(streams, out);
  Tavox_Init(env);
  bool ok = false;
  const std::string model = dir + "/model.duz";
  int status = -1;
  ErrorMgr_protect(errors, [&] {
    status = Parser_ReadDUZFromFile(env, model.c_str());
    // Flattening starts only after a parse that returned 0, since it works on what the parser left
    // in the environment.
    if (status == 0) status = CompileFlatten_flatten_duz(env, true);
  });
  auto error_text = [&] {
    // The flush comes before the rewind so that buffered messages are in the file when it is read.
    // At most 511 bytes are taken, leaving room for the terminator.
    std::fflush(err);
    std::rewind(err);
    char buffer[512];
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, err);
    buffer[n] = '\0';
    return std::string(buffer);
  };
  if (status != 0) {
    why = "the model did not flatten: " + error_text();
  } else {
    Enc_init_bool_encoding(env);
    Enc_init_bdd_encoding(env, nullptr);
    SymbTable_ptr st = MarvoEnv_get_symb_table(env);
    // The layer name "model" must agree in both commits and in the lookup below: the variables
    // handed to the concrete machine are the ones the two encodings have just been given.
    BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_bool_enc(env)), "model");
    BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_bdd_enc(env)), "model");
    SymbLayer_ptr layer = SymbTable_get_layer(st, "model");
    SymbLayerIter iter;
    SymbLayer_gen_iter(layer, &iter, STT_VAR);
    Set_t vars = SymbLayer_iter_to_set(layer, iter);
    SexpFsm_ptr sexp =
        SexpFsm_create(static_cast<FlatHierarchy_ptr>(MarvoEnv_get_value(env, ENV_FLAT_HIERARCHY)), vars);
    Set_ReleaseSet(vars);
    AbstractionMgr_ptr m = AbstractionMgr_create(env);
    AbstractionOpts o = Abstraction_get_default();
    engine.set(o);
    // Parsing and flattening the predicates and making the abstraction all run under one
    // protection, so an error in any of them ends as a false result with a reason.
    const bool made = ErrorMgr_protect(errors, [&] {
      const int preds = c.int_param("predicates", 0);
      for (int i = 0; i < preds; ++i) {
        std::string key = "p", name = "a";
        key += std::to_string(i);
        // Predicate p0 gets the name a0, p1 gets a1, and so on. These names must match the
        // constants declared by generate, because the engine's text is later compared with
        // formulas over them.
        name += std::to_string(i);
        const std::string text = c.param(key);
        node_ptr p = Compile_FlattenSexp(st, Compile_compile_nextwff_from_string(env, st, text.c_str()), Nil);
        AbstractionMgr_add_predicate_with_name(m, p, name.c_str());
      }
      if (c.param("mirror") == "1") {
        // A mirrored b stays in the abstract machine under its own name, which is why the header
        // declares b and b_n in just this case.
        AbstractionMgr_add_mirror(m, Compile_FlattenSexp(st, Compile_compile_nextwff_from_string(env, st, "b"), Nil));
      }
      AbstractionMgr_set_input_mask(m, 2);
      AbstractionMgr_set_output_mask(m, 1);
      AbstractionMgr_make_from_fsm(m, sexp, nullptr, o);
    });
    if (made && AbstractionMgr_has_been_made(m)) {
      MarvoEnv_ptr a = AbstractionMgr_get_abstract_environment(m);
      auto fsm = static_cast<BddFsm_ptr>(MarvoEnv_get_value(a, ENV_BDD_FSM));
      DDMgr_ptr dd = MarvoEnv_get_dd_mgr(a);
      BddEnc_ptr enc = MarvoEnv_get_bdd_enc(a);
      bdd_handle bi = BddFsm_get_init(fsm);
      bdd_handle bt = BddFsm_get_monolithic_trans_bdd(fsm);
      try {
        // The text must be taken while the abstract environment still exists. The strings are
        // independent copies, so they outlive the unmake below and the destruction of env.
        init = smt_text(BddEnc_bdd_to_expr(enc, bi));
        trans = smt_text(BddEnc_bdd_to_expr(enc, bt));
        ok = true;
      } catch (const std::exception& e) {
        // Catching here rather than in the caller lets the BDD handles, the manager and the
        // environment be released on this path too.
        why = std::string("the abstract machine has no SMT-LIB text: ") + e.what();
      }
      // Both handles are released with the abstract environment's own DD manager, and before the
      // abstraction is unmade.
      bdd_free(dd, bi);
      bdd_free(dd, bt);
      AbstractionMgr_unmake(m);
    } else {
      why = "no abstract machine: " + error_text();
    }
    AbstractionMgr_destroy(m);
    SexpFsm_destroy(sexp);
  }
  Tavox_Quit(env);
  Enc_quit_encodings(env);
  // The streams are reset before the files are closed, so that nothing written during the
  // remaining teardown reaches a closed file.
  StreamMgr_reset_error_stream(streams);
  StreamMgr_reset_output_stream(streams);
  std::fclose(err);
  std::fclose(out);
  CInit_end(env);
  MarvoEnv_destroy(env);
  return ok;
}

// A term of the model in its syntax and in SMT-LIB.
struct Text {
  // The two fields must always mean the same formula. The checker reads the first and the solvers
  // read the second, so any drift between them would show up as a false disagreement.
  std::string duz, smt;
};

// A case passes through generate, under_test, oracle and compare in that order. The strings of the
// machines and the solver answers travel in the member vectors rather than in the Answer values,
// so oracle relies on a preceding under_test and compare on both.
class PredAbsRoad : public Road {
 public:
  const char* name() const override { return "predabs"; }
  const char* summary() const override {
    return "predicate abstraction (SMT fm, lw, all-SMT, hybrid, structural) against z3's projection and each other";
  }
  int regression_cases() const override { return 3; }

  Case generate(std::mt19937_64& rng) override {
    Case c;
    const bool input = coin(rng);
    const bool mirror = coin(rng);
    std::vector<Text> now{{"r", "r"}, {"s", "s"}};
    std::vector<Text> step = now;
    step.push_back({"next(r)", "r_n"});
    step.push_back({"next(s)", "s_n"});
    // The input d joins only the transition's terms. The initial condition, the invariant and the
    // predicates draw from now, so they speak of current state variables alone.
    if (input) step.push_back({"d", "d"});
    const Text init = formula(rng, now, {{"b", "b"}}, uniform(rng, 0, 2));
    // The transition: an update of r and a random relation.
    const Text update =
        input ? Text{"next(r) = r + d", "(= r_n (+ r d))"} : Text{"next(r) = r + 1", "(= r_n (+ r 1.0))"};
    const Text rel = formula(rng, step, {{"b", "b"}, {"next(b)", "b_n"}}, uniform(rng, 0, 2));
    const bool invar = coin(rng, 0.4);
    const Text inv = invar ? atom(rng, now) : Text{"TRUE", "true"};
    // Only the SMT-LIB half is moved to the next state; the model half is never used. Without an
    // invariant the text "true" passes through unchanged, as its r is not a whole name.
    const Text inv_n = {inv.duz, next_smt(inv.smt)};
    std::string model = "MODULE main\nVAR r : real; s : real; b : boolean;\n";
    if (input) model += "IVAR d : real;\n";
    model += "INIT " + init.duz + "\n";
    if (invar) model += "INVAR " + inv.duz + "\n";
    model += "TRANS (" + update.duz + ") & " + rel.duz + "\n";
    c.files["model.duz"] = model;
    const int preds = uniform(rng, 1, 3);
    c.params["predicates"] = std::to_string(preds);
    // Each predicate is tied to its abstract constant. If p0 is (< (* 2.0 r) 1.0), the first
    // string gains (= a0 (< (* 2.0 r) 1.0)) and the second (= a0_n (< (* 2.0 r_n) 1.0)).
    std::string equivs, equivs_n, header = "(set-logic ALL)";
    for (int i = 0; i < preds; ++i) {
      const Text p = atom(rng, now);
      const std::string a = "a" + std::to_string(i);
      c.params["p" + std::to_string(i)] = p.duz;
      equivs += " (= " + a + " " + p.smt + ")";
      equivs_n += " (= " + a + "_n " + next_smt(p.smt) + ")";
      header += " (declare-const " + a + " Bool) (declare-const " + a + "_n Bool)";
    }
    c.params["mirror"] = mirror ? "1" : "0";
    if (mirror) header += " (declare-const b Bool) (declare-const b_n Bool)";
    // With the mirror, b and b_n are free constants in the header; without it they are bound by
    // the quantifier and projected away like the reals.
    const std::string bools = mirror ? "" : "(b Bool)";
    const std::string bools_n = mirror ? "" : "(b Bool)(b_n Bool)";
    c.params["header"] = header;
    // The expected initial condition holds for a valuation of the abstract constants exactly when
    // some concrete state satisfies the initial formula and the invariant and gives the predicates
    // those values.
    c.params["init"] = "(exists ((r Real)(s Real)" + bools + ") (and " + init.smt + " " + inv.smt + equivs + "))";
    // The invariant is required of both the current and the next state, since INVAR restricts
    // every state a transition touches.
    c.params["trans"] = "(exists ((r Real)(s Real)(r_n Real)(s_n Real)" + std::string(input ? "(d Real)" : "") +
                        bools_n + ") (and " + update.smt + " " + rel.smt + " " + inv.smt + " " + inv_n.smt + equivs +
                        equivs_n + "))";
    return c;
  }

  Answer under_test(const Case& c, Workspace& ws) override {
    // Results from an earlier case must go first, as indexes into this vector identify engines.
    // The loop stops at the first failing engine, and compare then reports that error without
    // looking at the answers.
    results_.clear();
    for (const Engine& e : engines()) {
      std::string init, trans, why;
      ws.note("teld_hunt makes the abstraction of model.duz with the engine " + e.name);
      if (!abstract_machine(ws.dir(), c, e, init, trans, why)) return Answer::error(e.name + ": " + why);
      results_.push_back({e.name, init, trans});
    }
    return Answer::holds();
  }

  Answer oracle(const Case& c, Workspace& ws) override {
    std::string script = c.param("header") + "\n";
    // Two queries per engine, initial condition first, so answer 2*i and answer 2*i+1 belong to
    // engine i. Each asks for a valuation on which the engine and the projection differ, so
    // "unsat" proves them equivalent. Push and pop keep the queries apart, and qe removes the
    // quantifiers before smt runs.
    for (const Result& r : results_) {
      script +=
          "(push)\n(assert (not (= " + r.init + " " + c.param("init") + ")))\n(check-sat-using (then qe smt))\n(pop)\n";
      script += "(push)\n(assert (not (= " + r.trans + " " + c.param("trans") +
                ")))\n(check-sat-using (then qe smt))\n(pop)\n";
    }
    ws.write("z3.smt2", script);
    // The 30 second limit covers the whole script, not each query.
    const Workspace::Run run = ws.run("z3 -T:30 z3.smt2", 40.0);
    z3_.clear();
    for (const std::string& l : lines(run.text)) {
      if (l == "sat" || l == "unsat" || l == "unknown" || l == "timeout") z3_.push_back(l);
    }
    // Answers are matched to queries by position alone. With ten engines exactly 20 are expected;
    // any other count makes the pairing unreliable, so all are replaced by a text that compare
    // treats as undecided.
    if (z3_.size() != 2 * results_.size()) {
      z3_.assign(2 * results_.size(), "unreadable (" + run.text.substr(0, 200) + ")");
    }
    ours_.clear();
    // Comparing each engine with the first is enough, because equivalence is transitive. The
    // script needs no check-sat, as solve asks for the verdict itself.
    for (std::size_t i = 1; i < results_.size(); ++i) {
      for (int part = 0; part < 2; ++part) {
        const std::string& a = part == 0 ? results_[0].init : results_[0].trans;
        const std::string& b = part == 0 ? results_[i].init : results_[i].trans;
        ours_.push_back(solve(c.param("header") + "(assert (not (= " + a + " " + b + ")))\n"));
      }
    }
    return Answer::holds();
  }

  Outcome compare(const Case& c, const Answer& t, const Answer& o, std::string& why) override {
    (void)c;
    (void)o;
    if (t.kind == Answer::Kind::Error) {
      why = "teld failed: " + t.why;
      return Outcome::Disagreed;
    }
    bool unknown = false;
    // Index 5, for example, is the transition relation of results_[2]. A "sat" ends the comparison
    // at once, while an undecided answer is only remembered, so that a later real difference still
    // wins.
    for (std::size_t i = 0; i < z3_.size(); ++i) {
      const Result& r = results_[i / 2];
      const char* part = i % 2 == 0 ? "initial condition" : "transition relation";
      if (z3_[i] == "sat") {
        why =
            r.engine + "'s abstract " + part + " " + (i % 2 == 0 ? r.init : r.trans) + " is not the projection, by z3";
        return Outcome::Disagreed;
      }
      if (z3_[i] != "unsat") {
        unknown = true;
        why = "z3 answered \"" + z3_[i] + "\" for the " + part + " of " + r.engine;
      }
    }
    for (std::size_t i = 0; i < ours_.size(); ++i) {
      // The offset of one skips the reference engine: index 3 is the transition relation of
      // results_[2] against that of results_[0].
      const Result& r = results_[i / 2 + 1];
      const char* part = i % 2 == 0 ? "initial conditions" : "transition relations";
      if (ours_[i] == 1) {
        why = results_[0].engine + " and " + r.engine + " give different " + part + " by our solver";
        return Outcome::Disagreed;
      }
      if (ours_[i] != 0) {
        unknown = true;
        why = "our solver did not decide the " + std::string(part) + " of " + results_[0].engine + " and " + r.engine;
      }
    }
    return unknown ? Outcome::Unknown : Outcome::Agreed;
  }

 private:
  struct Result {
    std::string engine, init, trans;
  };

  // 1 sat, 0 unsat, -1 undecided or unreadable.
  static int solve(const std::string& script) {
    zolt_config cfg = zolt_create_config();
    zolt_env env = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    // The answer stays -1 unless the script parses, the assertion is accepted and the solver
    // reaches a verdict, so no failure can pass for a proof.
    int answer = -1;
    const zolt_term t = zolt_from_smtlib2(env, script.c_str());
    if (!ZOLT_ERROR_TERM(t) && zolt_assert_formula(env, t) == 0) {
      const zolt_result r = zolt_solve(env);
      answer = r == ZOLT_SAT ? 1 : r == ZOLT_UNSAT ? 0 : -1;
    }
    zolt_destroy_env(env);
    return answer;
  }

  // The SMT-LIB text over the current state's r and s read in the next one.
  static std::string next_smt(std::string s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      out += s[i];
      // A letter counts as a name only when delimited on both sides, so (* 2.0 r) becomes (* 2.0
      // r_n) while the s in "distinct" is left alone. The test looks at the input string, not at
      // the output already extended.
      const bool name = (s[i] == 'r' || s[i] == 's') && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '(') &&
                        (i + 1 == s.size() || s[i + 1] == ' ' || s[i + 1] == ')');
      if (name) out += "_n";
    }
    return out;
  }

  // A linear comparison over some of the terms.
  static Text atom(std::mt19937_64& rng, const std::vector<Text>& terms) {
    // Both spellings grow together, term by term. Coefficients -2 for r and 1 for s give "-2 * r +
    // 1 * s" and (+ (- (* 2.0 r)) (* 1.0 s)). The sign is written separately because SMT-LIB has
    // no negative literals.
    std::string a, s;
    for (const Text& v : terms) {
      const int k = uniform(rng, -2, 2);
      if (k == 0 || coin(rng, 0.4)) continue;
      a += (a.empty() ? (k < 0 ? "-" : "") : (k < 0 ? " - " : " + ")) + std::to_string(std::abs(k)) + " * " + v.duz;
      const std::string term = "(* " + std::to_string(std::abs(k)) + ".0 " + v.smt + ")";
      s = s.empty() ? (k < 0 ? "(- " + term + ")" : term)
                    : "(" + std::string(k < 0 ? "-" : "+") + " " + s + " " + term + ")";
    }
    // When every term was dropped, one bare variable is used, so the comparison never lacks a left
    // side.
    if (a.empty()) {
      const Text& v = pick(rng, terms);
      a = v.duz;
      s = v.smt;
    }
    // Now and then a constant with a fraction, which the model reads as a
    // real number.
    const int k = uniform(rng, -3, 3);
    const std::string frac = coin(rng, 0.25) ? ".5" : "";
    const std::string num = std::to_string(std::abs(k)) + (frac.empty() ? ".0" : frac);
    const std::string kn = k < 0 ? "(- " + num + ")" : num;
    const std::string duz = (k < 0 ? "-" : "") + std::to_string(std::abs(k)) + frac;
    static const std::vector<std::pair<std::string, std::string>> rels{{"<", "<"},   {"<=", "<="}, {">", ">"},
                                                                       {">=", ">="}, {"=", "="},   {"!=", "distinct"}};
    const auto& rel = pick(rng, rels);
    return {"(" + a + " " + rel.first + " " + duz + ")", "(" + rel.second + " " + s + " " + kn + ")"};
  }

  // Builds a random formula with at most 2^depth leaves, so four at depth 2. A leaf is a boolean
  // or its negation a quarter of the time, otherwise a linear comparison.
  static Text formula(std::mt19937_64& rng, const std::vector<Text>& terms, const std::vector<Text>& bools, int depth) {
    if (depth == 0) {
      if (coin(rng, 0.25)) {
        const Text& b = pick(rng, bools);
        return coin(rng) ? b : Text{"!" + b.duz, "(not " + b.smt + ")"};
      }
      return atom(rng, terms);
    }
    const Text l = formula(rng, terms, bools, depth - 1);
    switch (uniform(rng, 0, 2)) {
      case 0: {
        // The operands are drawn in separate statements so that the order of random draws is
        // fixed; inside a single expression C++ could leave it open, and one seed might give
        // different cases.
        const Text r = formula(rng, terms, bools, depth - 1);
        return {"(" + l.duz + " & " + r.duz + ")", "(and " + l.smt + " " + r.smt + ")"};
      }
      case 1: {
        const Text r = formula(rng, terms, bools, depth - 1);
        return {"(" + l.duz + " | " + r.duz + ")", "(or " + l.smt + " " + r.smt + ")"};
      }
      default:
        // No extra parentheses are needed: an operand is a bare name, a parenthesised text or
        // another negation, so the "!" applies to all of it.
        return {"!" + l.duz, "(not " + l.smt + ")"};
    }
  }

  // One entry per engine that succeeded, in table order.
  std::vector<Result> results_;
  // Two answers per entry of results_, as z3 printed them or as the unreadable marker.
  std::vector<std::string> z3_;
  // Two verdicts of solve for each engine after the first.
  std::vector<int> ours_;
};

HUNT_ROAD(PredAbsRoad);

}  // namespace
}  // namespace hunt
