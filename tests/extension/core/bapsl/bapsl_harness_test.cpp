// The PSL check by boolean abstraction on the random models of the
// cross-engine harness, against independent answers: its verdicts by BDD
// and by incremental SAT, with and without the abstraction and with the
// writer variants, agree with each other, with the BDD LTL checker on the
// property where it is LTL, and with the explicit checker (a violating
// fair lasso it finds means the property fails). Every SONF model written
// for the negated property is read back with the model and checked by the
// BDD LTL checker with the same verdict.
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "checker/core/mc/harness_fixture.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/parser/psl/psl_parser.h"
#include "checker/core/trace/exec_fixture.h"
#include "extension/core/bapsl/BaPslBa.h"
#include "extension/core/bapsl/bapsl.h"
#include "extension/core/sugar/PslSonf.h"
#include "extension/core/sugar/SugarMarvo.h"
#include "extension/core/sugar/psl_oracle.h"

namespace {

// Random properties over the atoms a, b and c: suffix implications under
// always, SERE properties, eventualities and until, and their boolean
// combinations.
class PropertyText {
 public:
  explicit PropertyText(unsigned seed) : rng_(seed) {}
  int draw(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::string atom() { return std::string(1, static_cast<char>('a' + draw(0, 2))); }
  std::string boolean() {
    switch (draw(0, 4)) {
      case 0:
        return "!" + atom();
      case 1:
        return "(" + atom() + " & " + atom() + ")";
      case 2:
        return "(" + atom() + " | !" + atom() + ")";
      default:
        return atom();
    }
  }
  std::string sere(int depth) {
    if (depth <= 0) return "{" + boolean() + "}";
    switch (draw(0, 7)) {
      case 0:
      case 1:
        return "{" + sere(depth - 1) + " ; " + sere(depth - 1) + "}";
      case 2:
        return "{" + sere(depth - 1) + " : " + sere(depth - 1) + "}";
      case 3:
        return "{" + sere(depth - 1) + " | " + sere(depth - 1) + "}";
      case 4:
        return "{" + sere(depth - 1) + "[*]}";
      case 5:
        return "{" + sere(depth - 1) + "[+]}";
      case 6:
        return "{" + boolean() + "[*0]}";
      default:
        return "{" + boolean() + "}";
    }
  }
  std::string consequence() {
    switch (draw(0, 3)) {
      case 0:
        return "X! (" + boolean() + ")";
      case 1:
        return "eventually! (" + boolean() + ")";
      default:
        return boolean();
    }
  }
  std::string property(int depth) {
    switch (draw(0, depth > 0 ? 7 : 4)) {
      case 0:
        return "always (" + boolean() + " -> " + sere(2) + "(" + consequence() + "))";
      case 1:
        return "always (" + sere(2) + "(" + consequence() + "))";
      case 2:
        return "(" + sere(2) + " |-> {" + boolean() + "}!)";
      case 3:
        return "eventually! (" + boolean() + ")";
      case 4:
        return "(" + boolean() + " until! " + boolean() + ")";
      case 5:
        return "(" + property(depth - 1) + " & " + property(depth - 1) + ")";
      case 6:
        return "(" + property(depth - 1) + " | " + property(depth - 1) + ")";
      default:
        return "never " + sere(1);
    }
  }

 private:
  std::mt19937 rng_;
};

class BaPslHarnessTest : public HarnessTest {
 protected:
  void SetUp() override {
    HarnessTest::SetUp();
    SugarMarvo_Init(env);
  }
  void TearDown() override {
    exectest::release_bmc(env);
    SugarMarvo_Quit(env);
    HarnessTest::TearDown();
  }

  // The model with its three atoms defined.
  std::string model_text(const harness::Model& m, const std::vector<harness::Prop>& atoms,
                         const std::vector<std::string>& extra) {
    std::vector<std::string> sections{"DEFINE a := " + atoms[0].text + "; b := " + atoms[1].text +
                                      "; c := " + atoms[2].text + ";"};
    sections.insert(sections.end(), extra.begin(), extra.end());
    return m.text(sections);
  }

  // Whether the explicit checker finds a fair lasso of at most max_len
  // states from an initial state on which the property fails.
  bool violation_found(const harness::Model& m, const std::vector<harness::Prop>& atoms, node_ptr f, int max_len) {
    auto letter = [&](int s) {
      int l = 0;
      for (size_t i = 0; i < atoms.size(); ++i) l |= atoms[i].holds(m.state_of(s)) ? 1 << i : 0;
      return l;
    };
    std::vector<int> path;
    long tried = 0;
    std::function<bool()> dfs = [&]() -> bool {
      const int last = path.back();
      for (size_t l = 0; l < path.size(); ++l) {
        bool closes = false;
        for (int t : m.succ[static_cast<size_t>(last)]) closes = closes || t == path[l];
        if (!closes || ++tried > 4000) continue;
        std::vector<int> loop(path.begin() + static_cast<long>(l), path.end());
        if (!m.loop_is_fair(loop)) continue;
        psl_oracle::Word u, v;
        for (size_t i = 0; i < l; ++i) u.push_back(letter(path[i]));
        for (int s : loop) v.push_back(letter(s));
        if (!psl_oracle::LassoEval({"a", "b", "c"}, u, v).holds_at_start(f)) return true;
      }
      if (static_cast<int>(path.size()) >= max_len || tried > 4000) return false;
      for (int t : m.succ[static_cast<size_t>(last)]) {
        path.push_back(t);
        if (dfs()) return true;
        path.pop_back();
      }
      return false;
    };
    for (int i = 0; i < m.n_states; ++i) {
      if (!m.initial(m.state_of(i))) continue;
      path.assign(1, i);
      if (dfs()) return true;
    }
    return false;
  }

  node_ptr psl(const std::string& text) {
    node_ptr tree = Nil;
    EXPECT_EQ(PslParser_read_string(env, (text + ";").c_str(), &tree), 0) << text << err_text();
    return tree;
  }

  struct Config {
    const char* name;
    bool use_bdd, no_abstraction, implication_pis, date, negated, ltl_in_sonf, addon;
  };

  // The verdict of one BaPsl check of the property: 1 it fails (its
  // negation has a fair path), 0 it holds, -1 undecided, -2 a report.
  int bapsl(Prop_ptr prop, const Config& c) {
    int result = -2;
    BaPsl_Ba_ptr ba = BaPsl_Ba_create(env);
    // Bounded searches get a budget: past it they end undecided.
    if (!c.use_bdd) BaPsl_Ba_set_search_timeout(ba, 2);
    const bool ok = ErrorMgr_protect(errmgr, [&] {
      BaPsl_Ba_set_psl_prop(ba, prop);
      if (c.no_abstraction) {
        result = BaPsl_Ba_check_noba(ba, c.use_bdd, c.date, c.negated, c.ltl_in_sonf, c.addon);
      } else {
        BaPsl_Ba_generate_ba(ba);
        result = BaPsl_Ba_check(ba, c.use_bdd, c.implication_pis, c.date, c.negated, c.ltl_in_sonf, c.addon);
      }
    });
    BaPsl_Ba_destroy(ba);
    if (!ok) ADD_FAILURE() << c.name << ": " << err_text();
    out_text();
    err_text();
    return result;
  }
};

TEST_P(BaPslHarnessTest, VerdictsAgreeAcrossEnginesAndWithTheExplicitChecker) {
  static const Config kConfigs[] = {
      {"bdd", true, false, false, false, true, false, false},
      {"bdd noba", true, true, false, false, true, false, false},
      {"bdd date", true, false, false, true, true, false, false},
      {"bdd monolithic", true, false, false, false, false, false, false},
      {"bdd ltl in sonf addon", true, false, false, false, true, true, true},
      {"sat", false, false, false, false, true, false, false},
      {"sat implications", false, false, true, false, true, false, false},
      {"sat noba date", false, true, false, true, true, false, false},
  };
  int agreed = 0, with_ltl = 0, with_explicit = 0, sonf_models = 0, decided = 0, undecided = 0;
  const int batch = models_per_batch() / 4;
  for (int k = 0; k < batch; ++k) {
    if (k > 0) restart();
    const unsigned seed = 18800U + 100U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(k);
    harness::Model m(seed);
    m.generate();
    std::vector<harness::Prop> atoms{m.condition(1), m.condition(1), m.condition(1)};
    PropertyText gen(seed);
    const std::string text = gen.property(1);
    const std::string model = model_text(m, atoms, {});
    SCOPED_TRACE(model + "PSLSPEC " + text);
    set_keep_single_value_vars(opts);
    ASSERT_TRUE(load(model)) << problems;
    exectest::setup_executors(env, flat(), fsm, sexp, enc);
    node_ptr f = psl(text);
    ASSERT_NE(f, Nil);
    const bool violated = violation_found(m, atoms, f, 4);
    Prop_ptr prop = property(NodeMgr_find_node(nodes, CONTEXT, Nil, f), Prop_Psl);

    // The BDD LTL checker where the property is LTL.
    int ltl = -1;
    node_ptr core = Nil;
    if (ErrorMgr_protect(errmgr,
                         [&] {
                           if (Prop_is_psl_ltl(prop)) core = Compile_FlattenSexp(st, Prop_get_expr_core(prop), Nil);
                         }) &&
        core != Nil) {
      McSpec s = spec(core, "LTL");
      ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &s); }));
      ltl = s.status == 3 ? 1 : 0;
    }
    err_text();
    out_text();

    std::vector<int> verdicts;
    for (const Config& c : kConfigs) {
      SCOPED_TRACE(c.name);
      // Bounded model checking takes no compassion.
      if (!c.use_bdd && !m.compassion.empty()) continue;
      const int v = bapsl(prop, c);
      ASSERT_GE(v, c.use_bdd ? 0 : -1) << "no verdict";
      if (v < 0) {
        ++undecided;
        continue;
      }
      ++decided;
      verdicts.push_back(v);
      EXPECT_EQ(v, verdicts[0]) << "engines disagree";
      if (violated) {
        EXPECT_EQ(v, 1) << "the explicit checker found a violating lasso";
      }
      if (ltl >= 0) {
        EXPECT_EQ(v, ltl) << "the BDD LTL checker";
      }
    }
    with_ltl += ltl >= 0 ? 1 : 0;
    with_explicit += violated ? 1 : 0;

    // The SONF models of the negated property, read back with the model.
    std::vector<std::string> written;
    for (int variant = 0; variant < 4; ++variant) {
      out_text();
      node_ptr ctx = NodeMgr_find_node(nodes, CONTEXT, Nil, f);
      int rc = -1;
      ASSERT_TRUE(guarded([&] {
        switch (variant) {
          case 0:
            rc = psl_print_SONF_DATE(env, ctx, 1, 0, 0, 0);
            break;
          case 1:
            rc = psl_print_SONF_DATE(env, ctx, 1, 0, 1, 0);
            break;
          case 2:
            rc = psl_print_SONF(env, ctx, 1, 0, 0, 0, 1, 0);
            break;
          default:
            rc = psl_print_SONF(env, ctx, 1, 0, 0, 0, 1, 1);
            break;
        }
      }));
      ASSERT_EQ(rc, 0);
      written.push_back(out_text());
    }
    for (size_t i = 0; i < written.size(); ++i) {
      SCOPED_TRACE(written[i]);
      restart();
      set_keep_single_value_vars(opts);
      ASSERT_TRUE(load(model_text(m, atoms, {written[i]}))) << problems;
      std::vector<node_ptr> specs = ltl_props();
      ASSERT_EQ(specs.size(), 1u);
      McSpec s = spec(specs[0], "LTL");
      ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &s); }));
      // The negation has a fair path exactly when the property fails.
      EXPECT_EQ(s.status == 3 ? 1 : 0, verdicts[0]) << "SONF model " << i;
      ++sonf_models;
      out_text();
      err_text();
    }
    ++agreed;
  }
  RecordProperty("agreed", agreed);
  RecordProperty("with_ltl", with_ltl);
  RecordProperty("with_explicit_violation", with_explicit);
  RecordProperty("sonf_models", sonf_models);
  RecordProperty("decided", decided);
  RecordProperty("undecided", undecided);
  std::printf("models %d, verdicts %d (undecided %d), LTL-checked %d, explicit violations %d, SONF models %d\n", agreed,
              decided, undecided, with_ltl, with_explicit, sonf_models);
}

INSTANTIATE_TEST_SUITE_P(Batches, BaPslHarnessTest, ::testing::ValuesIn(harness_batches(0, 2)));

}  // namespace
