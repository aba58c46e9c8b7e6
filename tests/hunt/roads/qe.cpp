// Road "qe": existential quantifier elimination by every engine (hybrid and
// its variants, SMT by fm, lw and all-SMT, structural over either core with
// inlining on and off) on random problem files of linear arithmetic and
// booleans, each run from the file as the package reads one; z3 proves
// every result equivalent to the quantified formula, and our SMT solver
// proves the results of the engines equivalent to each other.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/enc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/qe/qe.h"
#include "extension/core/qe/utils/qeUtils.h"
#include "extension/core/zoltrix/tavox.h"
#include "hunt.h"
#include "smt/api/zoltrix.h"
#include "teld_test_exact.h"

namespace hunt {
namespace {

// The variables a problem may use: name, sort, whether it stays free.
struct Var {
  // The name goes unchanged into the problem file, the SMT-LIB header and the bound list, so it
  // has to be a legal identifier in both syntaxes.
  std::string name;
  char sort;  // 'b' boolean, 'r' real, 'i' integer
  bool free;
};

// A formula in the problem's syntax and in SMT-LIB, built together.
struct Text {
  // Both strings must state the same formula: the engines read `aprob` and z3 judges their results
  // by `smt`, so a builder that changes one without the other makes a correct engine look wrong.
  std::string aprob, smt;
};

// An engine as the options of one elimination; `booleans_only` for the
// engines that project on boolean variables only (the hybrid walk and
// all-SMT enumeration refuse a kept real).
struct Engine {
  std::string name;
  bool booleans_only;
  // Runs on options that already hold the defaults, so an entry writes just the fields in which it
  // differs from them.
  std::function<void(QeOpts&)> set;
};

// The order counts: the first engine that runs gives the result all others are compared with by
// our solver. That is "hybrid" when the kept variables are all boolean, and "fm" otherwise.
const std::vector<Engine>& engines() {
  static const std::vector<Engine> all{
      {"hybrid", true, [](QeOpts& o) { o.engine = QE_ENGINE_HYBRID; }},
      {"hybrid-partitioned", true,
       [](QeOpts& o) {
         o.engine = QE_ENGINE_HYBRID;
         o.hybrid.partitioning = true;
         o.hybrid.dagostino = true;
       }},
      {"hybrid-backjumping", true,
       [](QeOpts& o) {
         o.engine = QE_ENGINE_HYBRID;
         o.hybrid.partitioning = true;
         o.hybrid.backjumping = true;
         o.hybrid.threshold = true;
         o.hybrid.threshold_value = 4;
       }},
      {"fm", false,
       [](QeOpts& o) {
         o.engine = QE_ENGINE_ZOLT;
         o.zolt.engine = QE_ZOLT_FM;
       }},
      {"lw", false,
       [](QeOpts& o) {
         o.engine = QE_ENGINE_ZOLT;
         o.zolt.engine = QE_ZOLT_LW;
       }},
      {"allsmt", true,
       [](QeOpts& o) {
         o.engine = QE_ENGINE_ZOLT;
         o.zolt.engine = QE_ZOLT_ALLSMT;
       }},
      {"structural", true,
       [](QeOpts& o) {
         o.engine = QE_ENGINE_STRUCTURAL;
         // Among the structural entries, the letter L appears just in the inlining ones, H in the
         // hybrid ones, and E with G in the lw ones; the rest of the string is common to all six.
         Qe_Structural_read_opts(&o.structural, "ACP");
       }},
      {"structural-inlining", true,
       [](QeOpts& o) {
         o.engine = QE_ENGINE_STRUCTURAL;
         Qe_Structural_read_opts(&o.structural, "ACLP");
       }},
      {"structural-lw", false,
       [](QeOpts& o) {
         o.engine = QE_ENGINE_STRUCTURAL;
         Qe_Structural_read_opts(&o.structural, "ACEGP");
       }},
      {"structural-lw-inlining", false,
       [](QeOpts& o) {
         o.engine = QE_ENGINE_STRUCTURAL;
         Qe_Structural_read_opts(&o.structural, "ACEGLP");
       }},
      {"structural-hybrid", true,
       [](QeOpts& o) {
         o.engine = QE_ENGINE_STRUCTURAL;
         Qe_Structural_read_opts(&o.structural, "ACHP");
       }},
      {"structural-hybrid-inlining", true,
       [](QeOpts& o) {
         o.engine = QE_ENGINE_STRUCTURAL;
         Qe_Structural_read_opts(&o.structural, "ACHLP");
       }},
  };
  return all;
}

// One elimination in an environment of its own (a problem file declares
// its variables, which a second run could not declare again): the result
// as SMT-LIB text, or false with the reason.
bool eliminate(const std::string& dir, const std::string& problem, const Engine& engine, std::string& result,
               std::string& why) {
  MarvoEnv_ptr env = MarvoEnv_create();
  CInit_init(env);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  unset_batch(opts);
  set_bdd_static_order_heuristics(opts, BDD_STATIC_ORDER_HEURISTICS_NONE);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  // The engine's messages and output go to temporary files, which keeps them out of the hunt's own
  // output and lets the error text be read back below as the reason for a failure.
  std::FILE* err = std::tmpfile();
  std::FILE* out = std::tmpfile();
  StreamMgr_set_error_stream(streams, err);
  StreamMgr_set_output_stream(streams, out);
  bool ok = false;
  const std::string model = dir + "/empty.duz";
  {
    std::FILE* m = std::fopen(model.c_str(), "w");
    if (m != nullptr) {
      std::fputs("MODULE main\n", m);
      std::fclose(m);
    }
  }
  // Starts as a failure, so an error that leaves the protected block before the parser's status is
  // assigned is not taken for success.
  int status = -1;
  ErrorMgr_protect(errors, [&] {
    status = Parser_ReadDUZFromFile(env, model.c_str());
    if (status == 0) status = CompileFlatten_flatten_duz(env, true);
  });
  if (status != 0) {
    why = "the empty model did not flatten";
  } else {
    // The encodings are built from the flattened model, so they come after the flattening, and the
    // "model" layer is committed to each before the elimination runs.
    Enc_init_bool_encoding(env);
    Enc_init_bdd_encoding(env, nullptr);
    SymbTable_ptr st = MarvoEnv_get_symb_table(env);
    BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_bool_enc(env)), "model");
    BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_bdd_enc(env)), "model");
    Tavox_Init(env);
    SymbTable_layer_add_to_class(st, "model", QE_LAYER_CLASS);
    // Defaults first, then the engine's own settings: the other way round, Qe_get_default would
    // overwrite the engine that was chosen.
    QeOpts o{};
    Qe_get_default(&o, opts);
    engine.set(o);
    const std::string path = dir + "/problem.aprob";
    std::FILE* f = std::fopen(path.c_str(), "r");
    node_ptr r = Nil;
    // A file that does not open short-circuits to false and Qe_go is not called; an error inside
    // Qe_go also gives false and leaves r at Nil.
    const bool done = f != nullptr && ErrorMgr_protect(errors, [&] { r = Qe_go(env, f, o); });
    if (f != nullptr) std::fclose(f);
    if (done && r != Nil) {
      try {
        // The result is turned into text while its environment is still alive, so the caller holds
        // a plain string and no node of an environment that is destroyed below.
        result = exact_test::smt(r);
        ok = true;
      } catch (const std::exception& e) {
        why = std::string("the result has no SMT-LIB text: ") + e.what();
      }
    } else {
      // The stream was last written to, and C requires a flush or a reposition before it is read.
      // At most 511 bytes are taken, which leaves room for the terminator.
      std::fflush(err);
      std::rewind(err);
      char buffer[512];
      const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, err);
      buffer[n] = '\0';
      why = std::string("no result: ") + buffer;
    }
    // Torn down in this branch alone, since the encodings and Tavox were set up only after a
    // successful flattening.
    Tavox_Quit(env);
    Enc_quit_encodings(env);
  }
  (void)problem;
  // The managers let go of the temporary files before these are closed, so that nothing printed
  // during the shutdown below goes to a closed stream.
  StreamMgr_reset_error_stream(streams);
  StreamMgr_reset_output_stream(streams);
  std::fclose(err);
  std::fclose(out);
  CInit_end(env);
  MarvoEnv_destroy(env);
  return ok;
}

// The three vectors at the end carry one case from under_test through oracle to compare, so these
// run in that order on the same object; the answers passed between them say little more than
// whether an engine failed.
class QeRoad : public Road {
 public:
  const char* name() const override { return "qe"; }
  const char* summary() const override {
    return "quantifier elimination (hybrid, fm, lw, all-SMT, structural) against z3 and each other";
  }
  int regression_cases() const override { return 8; }

  Case generate(std::mt19937_64& rng) override {
    Case c;
    const bool booleans_free = coin(rng, 0.5);
    const bool integers = coin(rng, 0.5);
    // b, u and v are in every problem, and atom relies on it: b keeps the boolean pool filled and
    // u and v the real one. The two quantified reals also keep the exists from being empty.
    std::vector<Var> vars{{"b", 'b', true}, {"c", 'b', true}, {"u", 'r', false}, {"v", 'r', false}};
    if (coin(rng, 0.4)) vars.push_back({"d", 'b', false});
    if (!booleans_free) {
      vars.push_back({"x", 'r', true});
      if (coin(rng)) vars.push_back({"y", 'r', true});
    }
    if (integers) {
      vars.push_back({"n", 'i', false});
      if (coin(rng)) vars.push_back({"m", 'i', false});
    }
    Text body = formula(rng, vars, uniform(rng, 1, 3));
    // Often a chain of definitions of the quantified variables in front,
    // as the structural engine's inliner substitutes them.
    if (coin(rng, 0.5)) body = definitions(rng, vars, body);
    // One line each: a reproducer keeps its parameters a line each.
    std::string decls, quantified, smt_bound, header = "(set-logic ALL)";
    // Every variable is declared in the problem file, but in SMT-LIB a free one becomes a constant
    // of the header and a quantified one is bound by the exists; declaring it in both places would
    // only shadow it.
    for (const Var& v : vars) {
      const char* sort = v.sort == 'b' ? "boolean" : v.sort == 'r' ? "real" : "integer";
      const char* smt_sort = v.sort == 'b' ? "Bool" : v.sort == 'r' ? "Real" : "Int";
      decls += "VAR " + v.name + " : " + sort + ";\n";
      if (v.free) {
        header += " (declare-const " + v.name + " " + smt_sort + ")";
      } else {
        quantified += (quantified.empty() ? "" : ", ") + v.name;
        smt_bound += "(" + v.name + " " + smt_sort + ")";
      }
    }
    c.files["problem.aprob"] = decls + "ABSTRACT exists " + quantified + " : (" + body.aprob + ");\n";
    c.params["quantified"] = "(exists (" + smt_bound + ") " + body.smt + ")";
    c.params["header"] = header;
    // Stored in the case because under_test sees nothing else of the generator's choices when it
    // picks the engines.
    c.params["booleans_free"] = booleans_free ? "1" : "0";
    return c;
  }

  Answer under_test(const Case& c, Workspace& ws) override {
    results_.clear();
    const bool booleans_free = c.param("booleans_free") == "1";
    for (const Engine& e : engines()) {
      // With a real kept free, four engines are left of the twelve: fm, lw and the two
      // structural-lw ones.
      if (e.booleans_only && !booleans_free) continue;
      std::string result, why;
      ws.note("teld_hunt runs Qe_go on problem.aprob with the engine " + e.name);
      if (!eliminate(ws.dir(), c.files.at("problem.aprob"), e, result, why)) {
        // The first failure ends the case with results_ partly filled; compare returns on the
        // error before it looks at them.
        return Answer::error(e.name + ": " + why);
      }
      results_.push_back({e.name, result});
    }
    return Answer::holds();
  }

  Answer oracle(const Case& c, Workspace& ws) override {
    // z3: each result against the quantified formula.
    std::string script = c.param("header") + "\n";
    for (const auto& r : results_) {
      // The negated equality is unsat exactly when the result equals the quantified formula for
      // every value of the free variables. Each check sits in its own push and pop, and answers
      // come in the order of results_, which is how compare matches them.
      script += "(push)\n(assert (not (= " + r.second + " " + c.param("quantified") +
                ")))\n(check-sat-using (then qe smt))\n(pop)\n";
    }
    ws.write("z3.smt2", script);
    // The 20 seconds cover the whole script, not one check. If the fourth of twelve checks runs
    // out, four answers are read instead of twelve, and all twelve are then marked unreadable.
    const Workspace::Run run = ws.run("z3 -T:20 z3.smt2", 30.0);
    // Only the answers: an error line (a script z3 cannot read) leaves the
    // count short, and every answer unknown.
    z3_.clear();
    for (const std::string& l : lines(run.text)) {
      if (l == "sat" || l == "unsat" || l == "unknown" || l == "timeout") z3_.push_back(l);
    }
    if (z3_.size() != results_.size()) z3_.assign(results_.size(), "unreadable (" + run.text.substr(0, 200) + ")");
    // Our solver: each result against the first one.
    ours_.clear();
    // Comparing with the first result is enough, as equivalence is transitive: twelve results need
    // eleven checks. Entry i - 1 of ours_ belongs to result i, and a single result gives no check.
    for (std::size_t i = 1; i < results_.size(); ++i) {
      const std::string pair =
          c.param("header") + "(assert (not (= " + results_[0].second + " " + results_[i].second + ")))\n";
      ours_.push_back(solve(pair));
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
    // A "sat" ends the comparison at once, while an undecided answer is only remembered, so a real
    // difference found further on still wins over it.
    for (std::size_t i = 0; i < results_.size(); ++i) {
      const std::string answer = i < z3_.size() ? z3_[i] : "";
      if (answer == "sat") {
        why = results_[i].first + " gave " + results_[i].second + ", which z3 finds not equivalent";
        return Outcome::Disagreed;
      }
      if (answer != "unsat") {
        unknown = true;
        why = "z3 answered \"" + answer + "\" for " + results_[i].first;
      }
    }
    for (std::size_t i = 0; i < ours_.size(); ++i) {
      // ours_[i] is about results_[i + 1], since the first result has no entry of its own.
      if (ours_[i] == 1) {
        why = results_[0].first + " and " + results_[i + 1].first + " differ by our solver: " + results_[0].second +
              " against " + results_[i + 1].second;
        return Outcome::Disagreed;
      }
      if (ours_[i] != 0) {
        unknown = true;
        why = "our solver did not decide " + results_[0].first + " against " + results_[i + 1].first;
      }
    }
    return unknown ? Outcome::Unknown : Outcome::Agreed;
  }

 private:
  // 1 sat, 0 unsat, -1 undecided or unreadable.
  static int solve(const std::string& script) {
    zolt_config cfg = zolt_create_config();
    zolt_env env = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    int answer = -1;
    const zolt_term t = zolt_from_smtlib2(env, script.c_str());
    // A script that cannot be read gives an error term, which is tested before it is asserted; the
    // answer then stays -1, and compare counts it as undecided.
    if (!ZOLT_ERROR_TERM(t) && zolt_assert_formula(env, t) == 0) {
      const zolt_result r = zolt_solve(env);
      answer = r == ZOLT_SAT ? 1 : r == ZOLT_UNSAT ? 0 : -1;
    }
    // Each pair has an environment of its own, so the header's declarations are made afresh for
    // every script.
    zolt_destroy_env(env);
    return answer;
  }

  // A linear atom over the variables of one sort in scope, or a boolean.
  static Text atom(std::mt19937_64& rng, const std::vector<Var>& vars) {
    std::vector<const Var*> bools, reals, ints;
    for (const Var& v : vars) (v.sort == 'b' ? bools : v.sort == 'r' ? reals : ints).push_back(&v);
    if (coin(rng, 0.25)) {
      const Var* b = pick(rng, bools);
      return {b->name, b->name};
    }
    const std::vector<const Var*>& pool = !ints.empty() && coin(rng, 0.6) ? ints : reals;
    // This compares the contents of the vectors, not their addresses. It still tells the pools
    // apart, because the reals are never empty and share no variable with the integers.
    const bool integer = pool == ints;
    // SMT-LIB gets real literals with a decimal point, as in 2.0; the problem's syntax gets plain
    // integers for both sorts.
    const std::string dot = integer ? "" : ".0";
    std::string a, s;
    for (const Var* v : pool) {
      const int k = integer ? uniform(rng, -3, 3) : uniform(rng, -2, 2);
      if (k == 0 || coin(rng, 0.3)) continue;
      // The coefficients -2 for u and 1 for v give "0 - 2 * u + 1 * v" here and "(+ (- (* 2.0 u))
      // (* 1.0 v))" in SMT-LIB. The leading "0 - " avoids starting the sum with a sign.
      a +=
          (a.empty() ? (k < 0 ? "0 - " : "") : (k < 0 ? " - " : " + ")) + std::to_string(std::abs(k)) + " * " + v->name;
      const std::string term = "(* " + std::to_string(std::abs(k)) + dot + " " + v->name + ")";
      s = s.empty() ? (k < 0 ? "(- " + term + ")" : term)
                    : "(" + std::string(k < 0 ? "-" : "+") + " " + s + " " + term + ")";
    }
    // Every variable may have been dropped by a zero coefficient or the coin; the first of the
    // pool then stands alone, so the atom is never without a left side.
    if (a.empty()) {
      a = "1 * " + pool[0]->name;
      s = "(* 1" + dot + " " + pool[0]->name + ")";
    }
    const int k = uniform(rng, -3, 3);
    const std::string num = std::to_string(std::abs(k)) + dot;
    // SMT-LIB has no negative literals, so -3 is written as the negation of 3, while the problem
    // file takes "-3" as it is.
    const std::string kn = k < 0 ? "(- " + num + ")" : num;
    static const std::vector<std::pair<std::string, std::string>> rels{{"<", "<"},   {"<=", "<="}, {">", ">"},
                                                                       {">=", ">="}, {"=", "="},   {"!=", "distinct"}};
    const auto& rel = pick(rng, rels);
    return {"(" + a + " " + rel.first + " " + std::to_string(k) + ")", "(" + rel.second + " " + s + " " + kn + ")"};
  }

  // body conjoined with equalities q = k * r + c, each quantified q
  // defined by a later variable (of its sort) or a constant.
  static Text definitions(std::mt19937_64& rng, const std::vector<Var>& vars, const Text& body) {
    Text t = body;
    for (char sort : {'r', 'i'}) {
      std::vector<const Var*> of;
      for (const Var& v : vars) {
        if (v.sort == sort) of.push_back(&v);
      }
      // Each variable is defined only by one that comes later in this shuffled order, so no cycle
      // such as u = v + 1 with v = u + 1 can arise and make the whole problem false.
      std::shuffle(of.begin(), of.end(), rng);
      const std::string dot = sort == 'r' ? ".0" : "";
      for (std::size_t i = 0; i < of.size(); ++i) {
        if (of[i]->free || coin(rng, 0.3)) continue;
        const int c = uniform(rng, 0, 3);
        std::string a = std::to_string(c), s = std::to_string(c) + dot;
        // The last variable has no later one and gets a constant. For the order v, x, u with x
        // free: v = 2 * x + 1 is possible, x is skipped, and u = 3 ends the chain.
        if (i + 1 < of.size()) {
          const int k = uniform(rng, 1, 2);
          a = std::to_string(k) + " * " + of[i + 1]->name + " + " + a;
          s = "(+ (* " + std::to_string(k) + dot + " " + of[i + 1]->name + ") " + s + ")";
        }
        // The old text needs no parentheses after the "&": it is a name, a negation, a
        // parenthesised formula or an earlier conjunction, so no "|" lies open at its top level.
        t = {"(" + of[i]->name + " = " + a + ") & " + t.aprob, "(and (= " + of[i]->name + " " + s + ") " + t.smt + ")"};
      }
    }
    return t;
  }

  static Text formula(std::mt19937_64& rng, const std::vector<Var>& vars, int depth) {
    // The depth falls by one with each connective, so a formula of depth 3 has at most eight
    // atoms.
    if (depth == 0) return atom(rng, vars);
    switch (uniform(rng, 0, 4)) {
      case 0:
      case 1: {
        // The two calls are separate initialisers and so run left before right. As arguments of
        // one call their order would be unspecified, and the same seed could give different
        // problems.
        const Text l = formula(rng, vars, depth - 1), r = formula(rng, vars, depth - 1);
        return {"(" + l.aprob + " & " + r.aprob + ")", "(and " + l.smt + " " + r.smt + ")"};
      }
      case 2:
      case 3: {
        const Text l = formula(rng, vars, depth - 1), r = formula(rng, vars, depth - 1);
        return {"(" + l.aprob + " | " + r.aprob + ")", "(or " + l.smt + " " + r.smt + ")"};
      }
      default: {
        const Text l = formula(rng, vars, depth - 1);
        // The operand is a name, a parenthesised formula or another negation, so "!" applies to
        // all of it without parentheses of its own.
        return {"!" + l.aprob, "(not " + l.smt + ")"};
      }
    }
  }

  std::vector<std::pair<std::string, std::string>> results_;  // engine, result
  // One answer per entry of results_, at the same index.
  std::vector<std::string> z3_;
  // What solve returned for each result after the first: 1 they differ, 0 they are equivalent, -1
  // undecided.
  std::vector<int> ours_;
};

HUNT_ROAD(QeRoad);

}  // namespace
}  // namespace hunt
