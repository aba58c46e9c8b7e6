// Road "fmea": the effects of failure configurations on random small
// models (the cross-engine harness's models with frozen failure
// parameters, fairness dropped). The library computes the minimal cut sets
// of a top-level event F p by the BDD loop, by the region of
// fault-disabling parameters, or by both combined; the oracle decides, for
// every configuration of the failures, whether a run under it reaches p
// and goes on forever, and keeps the minimal ones. Then, for teld's cut
// sets, the FMEA printer writes an example trace of each (by BDD, SAT or
// SMT model checking), which is read back and replayed on the model.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "bdd/util.h"
#include "checker/core/bmc/bmc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/mc/model_harness.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/bmc/bmcUtils.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "safety/core/sa/saFmea.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/prob/prop/Prop.h"
#include "hunt.h"
#include "hybrid/core/reqan/ReqanProxy.h"
#include "inproc.h"
#include "safety/core/sa/saCutSets.h"

namespace hunt {
namespace {

using CutSets = std::set<std::set<std::string>>;

// The failure parameters are p0, p1, ...: no other variable of the
// harness starts with p.
bool failure_name(MarvoEnv_ptr, const char* name) { return name[0] == 'p'; }

struct Problem {
  harness::Model model{0};
  harness::Model nominal{0};
  int failures = 0;
  harness::Prop event;
  // The model with the event as the define tle, and its LTLSPEC.
  std::string text() const {
    std::string t = model.text({spec()});
    t.insert(std::string("MODULE main\n").size(), "DEFINE tle := " + event.text + ";\n");
    return t;
  }
  std::string spec() const {
    // Every failure named in the event: the parametric road takes the
    // failures of the event, the BDD road those true at the end of a run.
    std::string named;
    for (int b = 0; b < failures; ++b) named += " & (p" + std::to_string(b) + " | !p" + std::to_string(b) + ")";
    return "LTLSPEC F " + event.text + named;
  }
};

Problem make_problem(const Case& c) {
  Problem p;
  const auto seed = static_cast<unsigned>(std::stoul(c.param("model", "1")));
  p.failures = c.int_param("failures", 2);
  p.nominal = harness::Model(seed);
  p.nominal.generate();
  p.model = harness::Model(seed);
  p.model.add_parameters(p.failures);
  p.model.generate();
  p.model.justice.clear();
  p.model.compassion.clear();
  harness::Model& m = p.model;
  // A state where a condition over the failures and the nominal variables
  // holds, or a plainer one.
  // Operands drawn right to left in statements of their own (the order
  // the kept reproducers were drawn in), not in the compiler's order.
  if (m.chance(0.6)) {
    const harness::Prop plain = m.condition(1);
    const harness::Prop atom = m.atom();
    p.event = m.disjunction(m.conjunction(m.condition(2), atom), plain);
  } else {
    p.event = m.condition(2);
  }
  // Now and then the event asks for failures itself.
  const std::size_t first = m.vars.size() - static_cast<std::size_t>(p.failures);
  auto failure = [&]() {
    const std::size_t k = first + static_cast<std::size_t>(m.pick(p.failures));
    return harness::Prop{m.vars[k].name, [k](const harness::State& s, const harness::State&) { return s[k] != 0; }};
  };
  if (m.chance(0.5)) p.event = harness::Model::conjunction(p.event, failure());
  if (m.chance(0.3)) {
    const harness::Prop failed = failure();
    p.event = harness::Model::disjunction(p.event, harness::Model::conjunction(m.condition(1), failed));
  }
  return p;
}

// The brute force: configuration S is possible when a run from an initial
// state with exactly the failures S reaches the event and goes on forever;
// the minimal cut sets are the minimal possible S.
CutSets brute_cut_sets(const Problem& p) {
  const harness::Model& m = p.model;
  const int n = m.n_states;
  std::vector<std::size_t> params;
  for (std::size_t k = 0; k < m.vars.size(); ++k)
    if (m.vars[k].frozen) params.push_back(k);
  std::vector<char> alive(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) alive[static_cast<std::size_t>(i)] = m.valid(m.state_of(i));
  // Frozen failures: an infinite run keeps its configuration, so one
  // fixpoint serves every configuration.
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < n; ++i) {
      if (!alive[static_cast<std::size_t>(i)]) continue;
      bool next = false;
      for (int j : m.succ[static_cast<std::size_t>(i)]) next = next || alive[static_cast<std::size_t>(j)];
      if (!next) {
        alive[static_cast<std::size_t>(i)] = 0;
        changed = true;
      }
    }
  }
  std::set<unsigned> possible;
  for (int i = 0; i < n; ++i) {
    const harness::State st = m.state_of(i);
    if (!alive[static_cast<std::size_t>(i)] || !m.reach[static_cast<std::size_t>(i)] || !p.event.holds(st)) continue;
    unsigned s = 0;
    for (std::size_t b = 0; b < params.size(); ++b)
      if (st[params[b]] != 0) s |= 1u << b;
    possible.insert(s);
  }
  CutSets out;
  for (unsigned s : possible) {
    bool minimal = true;
    for (unsigned t : possible) minimal = minimal && !(t != s && (t & s) == t);
    if (!minimal) continue;
    std::set<std::string> set;
    for (std::size_t b = 0; b < params.size(); ++b)
      if ((s >> b & 1) != 0) set.insert(m.vars[params[b]].name);
    out.insert(set);
  }
  return out;
}

std::string text_of(const CutSets& sets) {
  if (sets.empty()) return "none";
  std::string t;
  for (const auto& s : sets) {
    t += "{";
    bool first = true;
    for (const std::string& e : s) {
      if (!first) t += ",";
      t += e;
      first = false;
    }
    t += "}";
  }
  return t;
}

class FmeaRoad : public Road {
 public:
  const char* name() const override { return "fmea"; }
  const char* summary() const override {
    return "cut sets of model events (bdd loop, parameter region, combined) against every failure configuration";
  }
  int regression_cases() const override { return 10; }

  Case generate(std::mt19937_64& rng) override {
    Case c;
    for (;;) {
      const unsigned seed = static_cast<unsigned>(rng() % 1000000007u);
      const int failures = uniform(rng, 1, 4);
      harness::Model nominal(seed);
      nominal.generate();
      if (nominal.n_states <= 16 && nominal.n_states << failures <= 512) {
        c.params["model"] = std::to_string(seed);
        c.params["failures"] = std::to_string(failures);
        break;
      }
    }
    static const std::vector<std::string> engines{"bdd", "param", "combined"};
    c.params["engine"] = pick(rng, engines);
    // The example traces: none, or by BDD, SAT or SMT model checking.
    c.params["traces"] = std::to_string(uniform(rng, 0, 3));
    const Problem p = make_problem(c);
    c.files["model.smv"] = p.text();
    return c;
  }

  Answer under_test(const Case& c, Workspace& ws) override {
    ws.note("library: cut sets of the LTLSPEC of model.smv by the " + c.param("engine") +
            " road, failures named p*, BMC length " + std::to_string(bound(c)) + "; example traces of mode " +
            c.param("traces"));
    traces_.clear();
    const ChildRun run = run_in_child(ws, [&] { return run_library(c, ws); });
    if (run.failed == "stopped at the time limit") return Answer::unknown("the library did not end in its time");
    if (!run.failed.empty()) return Answer::error("the library run: " + run.failed);
    std::istringstream in(run.text);
    std::string first, line;
    std::getline(in, first);
    if (first.rfind("UNKNOWN", 0) == 0) return Answer::unknown(first);
    if (first.rfind("SETS ", 0) != 0) return Answer::error(first);
    while (std::getline(in, line)) {
      if (line.rfind("ERROR", 0) == 0) return Answer::error(line);
      if (line.rfind("trace", 0) == 0) {
        traces_.emplace_back();
        continue;
      }
      if (line.rfind("step", 0) != 0 || traces_.empty()) continue;
      std::istringstream words(line.substr(4));
      std::map<std::string, std::string> values;
      for (std::string w; words >> w;) {
        const std::size_t eq = w.find('=');
        if (eq != std::string::npos) values[w.substr(0, eq)] = w.substr(eq + 1);
      }
      traces_.back().push_back(values);
    }
    return Answer::holds(first.substr(5));
  }

  Answer oracle(const Case& c, Workspace& ws) override {
    (void)ws;
    return Answer::holds(text_of(brute_cut_sets(make_problem(c))));
  }

  Outcome compare(const Case& c, const Answer& t, const Answer& o, std::string& why) override {
    const Outcome out = Road::compare(c, t, o, why);
    if (out != Outcome::Agreed || c.param("traces", "0") == "0") return out;
    const std::string bad = replay(make_problem(c), t.detail);
    if (!bad.empty()) {
      why = "example traces: " + bad;
      return Outcome::Disagreed;
    }
    return out;
  }

 private:
  // The parametric road's BMC length: enough for a lasso through every
  // nominal state.
  static int bound(const Case& c) {
    harness::Model nominal(static_cast<unsigned>(std::stoul(c.param("model", "1"))));
    nominal.generate();
    return nominal.n_states + 2;
  }

  static std::string run_library(const Case& c, Workspace& ws) {
    MarvoEnv_ptr env = child_environment();
    std::string text = "ERROR the library left by a fatal report";
    protect(env, [&] { text = check(c, ws, env); });
    return text;
  }

  static std::string check(const Case& c, Workspace& ws, MarvoEnv_ptr env) {
    if (Parser_ReadDUZFromFile(env, ws.path("model.smv").c_str()) != 0) return "ERROR the model is not read";
    if (CompileFlatten_flatten_duz(env, true) != 0) return "ERROR the model is not flattened";
    build_machines(env);
    SymbTable_ptr st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
    FlatHierarchy_ptr fh = static_cast<FlatHierarchy_ptr>(MarvoEnv_get_value(env, ENV_FLAT_HIERARCHY));
    OptsHandler_ptr opts = static_cast<OptsHandler_ptr>(MarvoEnv_get_value(env, ENV_OPTS_HANDLER));
    set_bmc_pb_length(opts, bound(c));
    node_ptr event = Compile_FlattenSexp(st, car(car(FlatHierarchy_get_ltlspec(fh))), Nil);
    const std::string engine = c.param("engine");
    node_ptr r = Nil;
    if (engine == "bdd") {
      r = ComputeFaultsDeps_DBDD(env, event, st, failure_name, false);
    } else {
      ReqanProxy_ptr proxy =
          ReqanProxy_create(env, FlatHierarchy_copy(fh), REQAN_PROXY_DISCRETE, REQAN_PROXY_LANG_LTL, false, false);
      r = engine == "param" ? ComputeFaultsDeps_DPARAM(env, event, 0, failure_name, proxy, ReqanProxyAlg::SatBmc)
                            : ComputeFaultsDeps_DBMC_BDD(env, event, 0, st, failure_name, proxy);
    }
    if (r == Nil) return "UNKNOWN no cut-set formula";
    MasterPrinter_ptr printer = static_cast<MasterPrinter_ptr>(MarvoEnv_get_value(env, ENV_WFF_PRINTER));
    auto name = [&](node_ptr n) {
      char* s = sprint_node(printer, n);
      std::string t = s;
      MMfree(s);
      return t;
    };
    // FALSE is no cut set, TRUE the empty one, else a disjunction of
    // conjunctions of variables (TRUE = v counts as v).
    CutSets sets;
    if (node_get_type(r) != FALSE) {
      for (node_ptr d : operands(r, OR)) {
        std::set<std::string> set;
        for (node_ptr n : operands(d, AND)) {
          const int kind = node_get_type(n);
          if (kind == TRUE) continue;
          if (kind == EQUAL && node_get_type(car(n)) == TRUE) {
            set.insert(name(cdr(n)));
          } else if (kind == DOT || kind == ATOM) {
            set.insert(name(n));
          } else {
            return "ERROR not a cut-set literal: " + name(n) + " in " + name(r);
          }
        }
        sets.insert(set);
      }
    }
    std::string text = "SETS " + text_of(sets) + "\n";
    const int mode = c.int_param("traces", 0);
    if (mode == 0 || sets.empty()) return text;
    return text + example_traces(c, ws, env, sets, mode);
  }

  // The FMEA printer's example trace of each cut set, each configuration
  // a minterm over the failures, its files read back: "trace i" and one
  // "step" line of the model's values per step.
  static std::string example_traces(const Case& c, Workspace& ws, MarvoEnv_ptr env, const CutSets& sets, int mode) {
    SymbTable_ptr st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
    BddEnc_ptr enc = static_cast<BddEnc_ptr>(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
    NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
    UStringMgr_ptr strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
    MasterPrinter_ptr printer = static_cast<MasterPrinter_ptr>(MarvoEnv_get_value(env, ENV_WFF_PRINTER));
    OptsHandler_ptr opts = static_cast<OptsHandler_ptr>(MarvoEnv_get_value(env, ENV_OPTS_HANDLER));
    ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
    auto flat = [&](const std::string& name) {
      node_ptr atom = NodeMgr_find_node(nodes, ATOM,
                                        reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, name.c_str())), Nil);
      return Compile_FlattenSexp(st, atom, Nil);
    };
    const int failures = c.int_param("failures", 2);
    std::vector<node_ptr> fv;
    std::vector<bdd_handle> bits;
    for (int b = 0; b < failures; ++b) {
      fv.push_back(flat("p" + std::to_string(b)));
      bits.push_back(BddEnc_expr_to_bdd(enc, fv.back(), Nil));
    }
    node_ptr fvars = Nil;
    for (int b = failures - 1; b >= 0; --b)
      fvars = NodeMgr_find_node(nodes, CONS, fv[static_cast<std::size_t>(b)], fvars);
    node_ptr configs = ExprMgr_false(exprs);
    for (const auto& set : sets) {
      node_ptr conj = ExprMgr_true(exprs);
      for (int b = 0; b < failures; ++b) {
        node_ptr v = fv[static_cast<std::size_t>(b)];
        conj = ExprMgr_and(exprs, conj, set.count("p" + std::to_string(b)) ? v : ExprMgr_not(exprs, v));
      }
      configs = ExprMgr_or(exprs, configs, conj);
    }
    bdd_handle states = BddEnc_expr_to_bdd(enc, configs, Nil);
    node_ptr event = flat("tle");
    Prop_ptr lender = Prop_create_partial(env, event, Prop_Invar);
    // Example traces as XML, which the trace reader reads back.
    set_default_trace_plugin(opts, 4);
    if (mode >= 2) setup_sat(env);
    if (mode == 3) {
      Zolt_init_zolt_encoding(env);
      BaseEnc_commit_layer(BASE_ENC(Zolt_get_zolt_encoding(env)), "model");
    }
    SaOrderHistogram hist{};
    const std::string prefix = ws.path("ex_");
    const int status =
        show_failure_states(env, lender, event, states, bits.data(), failures, fvars,
                            "\n***************  MINIMAL CUT SETS  *************\n", nullptr, mode, bound(c),
                            Bmc_Utils_GetAllLoopbacks(), 0, false, nullptr, prefix.c_str(), hist);
    if (status != 0) return "ERROR the FMEA printer answers " + std::to_string(status) + " (see teld.log)\n";
    const harness::Model model = make_problem(c).model;
    SexpFsm_ptr sexp = static_cast<SexpFsm_ptr>(MarvoEnv_get_value(env, ENV_SEXP_FSM));
    std::string text;
    for (std::size_t i = 1; i <= sets.size(); ++i) {
      const std::string path = prefix + "fault_cfg_" + std::to_string(i) + ".trc";
      Trace_ptr trace = TracePkg_read_trace(env, sexp, path.c_str(), true, false);
      if (trace == nullptr) {
        // The reader's complaint: the last line of the log.
        std::fflush(nullptr);
        std::ifstream log(ws.path("teld.log"));
        std::string last;
        for (std::string l; std::getline(log, l);)
          if (!l.empty()) last = l;
        return "ERROR fault_cfg_" + std::to_string(i) + ".trc is not read back: " + last + "\n";
      }
      text += "trace " + std::to_string(i) + "\n";
      for (TraceIter s = Trace_first_iter(trace); s != TRACE_END_ITER; s = TraceIter_get_next(s)) {
        text += "step";
        for (const harness::Var& v : model.vars) {
          node_ptr name = flat(v.name);
          if (!Trace_symbol_is_assigned(trace, s, name)) continue;
          char* value = sprint_node(printer, Trace_step_get_value(trace, s, name));
          text += " " + v.name + "=" + value;
          MMfree(value);
        }
        text += "\n";
      }
    }
    return text;
  }

  // Each example trace a run of the model, from an initial state, to a
  // state of the event under one of teld's cut sets (the failures true
  // exactly those of the set); every cut set with its trace. Empty when
  // they replay, what is wrong otherwise.
  std::string replay(const Problem& p, const std::string& sets_text) const {
    const harness::Model& m = p.model;
    CutSets shown;
    for (std::size_t i = 0; i < traces_.size(); ++i) {
      const std::string at = "trace " + std::to_string(i + 1);
      std::vector<int> states;
      for (const auto& values : traces_[i]) {
        harness::State st(m.vars.size());
        for (std::size_t k = 0; k < m.vars.size(); ++k) {
          auto it = values.find(m.vars[k].name);
          if (it == values.end()) return at + " misses " + m.vars[k].name;
          int v = -1;
          for (int x = 0; x < m.vars[k].size(); ++x)
            if (m.vars[k].value_text(x) == it->second) v = x;
          if (v < 0) return at + ": value " + it->second + " of " + m.vars[k].name + " out of its type";
          st[k] = v;
        }
        states.push_back(m.index_of(st));
      }
      if (states.empty()) return at + " is empty";
      if (!m.initial(m.state_of(states[0]))) return at + " does not start in an initial state";
      for (std::size_t k = 1; k < states.size(); ++k) {
        const auto& succ = m.succ[static_cast<std::size_t>(states[k - 1])];
        if (std::find(succ.begin(), succ.end(), states[k]) == succ.end())
          return at + ": step " + std::to_string(k) + " is no step of the model";
      }
      bool reached = false;
      std::set<std::string> config;
      for (int s : states) {
        const harness::State st = m.state_of(s);
        if (!p.event.holds(st)) continue;
        reached = true;
        std::set<std::string> on;
        for (const harness::Var& v : m.vars)
          if (v.frozen && st[static_cast<std::size_t>(&v - &m.vars[0])] != 0) on.insert(v.name);
        config = on;
      }
      if (!reached) return at + " never reaches the event";
      shown.insert(config);
    }
    if (text_of(shown) != sets_text) return "the traces show " + text_of(shown) + ", the cut sets are " + sets_text;
    return "";
  }

  std::vector<std::vector<std::map<std::string, std::string>>> traces_;

  // The operands of a nest of one binary kind.
  static std::vector<node_ptr> operands(node_ptr f, int kind) {
    std::vector<node_ptr> out, work{f};
    while (!work.empty()) {
      node_ptr n = work.back();
      work.pop_back();
      if (node_get_type(n) == kind) {
        work.push_back(car(n));
        work.push_back(cdr(n));
      } else {
        out.push_back(n);
      }
    }
    return out;
  }
};

HUNT_ROAD(FmeaRoad);

}  // namespace
}  // namespace hunt
