// Random contract hierarchies, their obligations, and teld's report and
// traces read back.
#include "contracts.h"

#include <regex>

namespace hunt::contracts {

namespace {

using ltl::Op;

// A contract in the shapes contracts take: an assumption that is TRUE or a
// formula, a guarantee that is G of a step relation or a formula.
Contract random_contract(ltl::Pool& pool, std::mt19937_64& rng, const ltl::GenOptions& o) {
  Contract c;
  c.assume = coin(rng) ? pool.constant(true) : ltl::random_formula(pool, rng, 2, 2, o);
  if (coin(rng)) {
    const int a = ltl::random_formula(pool, rng, 2, 1, o);
    const int b = ltl::random_formula(pool, rng, 2, 1, o);
    c.guarantee = pool.unary(Op::Globally, pool.mk_implies(a, pool.unary(Op::Next, b)));
  } else {
    c.guarantee = ltl::random_formula(pool, rng, 2, 2, o);
  }
  return c;
}

std::string contract_text(const ltl::Pool& pool, const char* name, const Contract& c,
                          const std::vector<std::string>& ports) {
  return std::string("  CONTRACT ") + name + "\n    assume : " + pool.text(c.assume, ports) +
         ";\n    guarantee : " + pool.text(c.guarantee, ports) + ";\n";
}

}  // namespace

Hierarchy random_hierarchy(std::mt19937_64& rng, const ltl::GenOptions& o) {
  Hierarchy h;
  h.three_levels = coin(rng, 0.3);
  h.subs = uniform(rng, 1, 2);
  h.s1_from_x = coin(rng);
  h.system = random_contract(h.pool, rng, o);
  h.mid = random_contract(h.pool, rng, o);
  h.leaf = random_contract(h.pool, rng, o);
  return h;
}

std::string Hierarchy::qct() const {
  std::string t = "COMPONENT System system\nINTERFACE\n  INPUT PORT x : boolean;\n  OUTPUT PORT y : boolean;\n";
  t += contract_text(pool, "c", system, {"x", "y"});
  t += async ? "ASYNC REFINEMENT\n" : "REFINEMENT\n";
  const char* type = three_levels ? "Mid" : "Leaf";
  for (int s = 0; s < subs; ++s) t += "  SUB s" + std::to_string(s) + " : " + type + ";\n";
  t += "  CONNECTION s0.i := x;\n";
  if (subs == 2) t += std::string("  CONNECTION s1.i := ") + (s1_from_x ? "x" : "s0.o") + ";\n";
  t += "  CONNECTION y := s" + std::to_string(subs - 1) + ".o;\n";
  t += std::string("  CONTRACT c REFINEDBY s0.d") + (subs == 2 ? ", s1.d" : "") + ";\n\n";
  if (three_levels) {
    t += "COMPONENT Mid\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n";
    t += contract_text(pool, "d", mid, {"i", "o"});
    t += "REFINEMENT\n  SUB a : Leaf;\n  SUB b : Leaf;\n  CONNECTION a.i := i;\n  CONNECTION b.i := a.o;\n"
         "  CONNECTION o := b.o;\n  CONTRACT d REFINEDBY a.d, b.d;\n\n";
  }
  t += "COMPONENT Leaf\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n";
  t += contract_text(pool, "d", leaf, {"i", "o"});
  return t;
}

namespace {

// The obligations of one refinement: parent contract p over (input, output)
// with the output bound to `out`; subcontracts with their port bindings.
struct Member {
  std::string id;
  Contract contract;
  int input, output;  // the formulas their ports are bound to
};

void refinement(ltl::Pool& pool, const std::string& component, const char* contract_id, const Contract& p,
                int parent_in, int parent_out, const std::vector<Member>& members,
                const std::vector<std::string>& names, std::vector<Obligation>& out) {
  auto bind = [&](int f, int in, int o) { return pool.substitute(f, {{0, in}, {1, o}}); };
  const int a = bind(p.assume, parent_in, parent_out);
  const int g = bind(p.guarantee, parent_in, parent_out);
  std::vector<int> normalised;
  std::vector<int> assumptions;
  for (const Member& m : members) {
    const int ma = bind(m.contract.assume, m.input, m.output);
    const int mg = bind(m.contract.guarantee, m.input, m.output);
    assumptions.push_back(ma);
    normalised.push_back(pool.mk_implies(ma, mg));
  }
  int imp = pool.constant(true);
  for (int n : normalised) imp = pool.mk_and(imp, n);
  imp = pool.mk_and(imp, pool.mk_not(pool.mk_implies(a, g)));
  out.push_back({component, std::string("implementation of ") + contract_id, imp, names});
  for (std::size_t j = 0; j < members.size(); ++j) {
    int env = pool.constant(true);
    for (std::size_t i = 0; i < members.size(); ++i)
      if (i != j) env = pool.mk_and(env, normalised[i]);
    env = pool.mk_and(pool.mk_and(env, a), pool.mk_not(assumptions[j]));
    out.push_back({component, "environment of " + members[j].id, env, names});
  }
}

}  // namespace

std::vector<Obligation> obligations(Hierarchy& h) {
  std::vector<Obligation> out;
  ltl::Pool& pool = h.pool;
  const int x = pool.var(0), s0o = pool.var(1), s1o = pool.var(2);
  const Contract& sub = h.three_levels ? h.mid : h.leaf;
  std::vector<Member> members{{"s0.d", sub, x, s0o}};
  if (h.subs == 2) members.push_back({"s1.d", sub, h.s1_from_x ? x : s0o, s1o});
  std::vector<std::string> names{"System.x", "System.s0.o"};
  if (h.subs == 2) names.push_back("System.s1.o");
  refinement(pool, "System", "c", h.system, x, h.subs == 2 ? s1o : s0o, members, names, out);
  if (h.three_levels) {
    const int i = pool.var(0), ao = pool.var(1), bo = pool.var(2);
    refinement(pool, "Mid", "d", h.mid, i, bo, {{"a.d", h.leaf, i, ao}, {"b.d", h.leaf, ao, bo}},
               {"Mid.i", "Mid.a.o", "Mid.b.o"}, out);
  }
  return out;
}

std::vector<Verdict> refinement_verdicts(const std::string& output) {
  static const std::regex header(R"(Checking refinement of component: (\S+))");
  static const std::regex trace(R"(trace (\d+))");
  std::vector<Verdict> out;
  std::string component;
  Workspace::Run run;
  run.text = output;
  run.status = 0;
  for (const std::string& l : lines(output)) {
    std::smatch m;
    if (std::regex_search(l, m, header)) {
      component = m[1].str();
      continue;
    }
    run.text = l;
    const std::vector<Answer> v = teld_verdicts(run);
    if (v.empty()) continue;
    Verdict verdict{component, v[0], 0};
    if (std::regex_search(l, m, trace)) verdict.trace = std::stoi(m[1].str());
    out.push_back(verdict);
  }
  return out;
}

std::map<int, Trace> read_traces(const std::string& output) {
  static const std::regex state(R"(-> State[^:]*: (\d+)\.(\d+) <-)");
  static const std::regex value(R"(^\s+([A-Za-z_][A-Za-z0-9_.\[\]]*) = (TRUE|FALSE)\s*$)");
  std::map<int, Trace> out;
  Trace* current = nullptr;
  bool loop_next = false;
  for (const std::string& l : lines(output)) {
    std::smatch m;
    if (contains(l, "-- Loop starts here")) {
      loop_next = true;
      continue;
    }
    if (std::regex_search(l, m, state)) {
      current = &out[std::stoi(m[1].str())];
      // Only what changed is printed: a step starts from the one before.
      current->steps.push_back(current->steps.empty() ? std::map<std::string, bool>{} : current->steps.back());
      if (loop_next) current->loop = static_cast<int>(current->steps.size()) - 1;
      loop_next = false;
      continue;
    }
    if (current != nullptr && std::regex_match(l, m, value)) current->steps.back()[m[1].str()] = m[2].str() == "TRUE";
    if (contains(l, "Trace Description:")) current = nullptr;
  }
  return out;
}

bool to_lasso(const Trace& t, const std::vector<std::string>& names, ltl::Lasso& out, std::string& why) {
  out = ltl::Lasso{};
  for (const auto& step : t.steps) {
    std::vector<bool> letter;
    for (const std::string& n : names) {
      auto it = step.find(n);
      if (it == step.end()) {
        why = "the trace gives no value to " + n;
        return false;
      }
      letter.push_back(it->second);
    }
    out.values.push_back(letter);
  }
  out.loop = t.loop;
  // The printed lasso ends with a copy of its loop's first state.
  if (out.loop >= 0 && out.length() > out.loop + 1 &&
      out.values.back() == out.values[static_cast<std::size_t>(out.loop)])
    out.values.pop_back();
  return true;
}

bool shows(ltl::Pool& pool, int f, int vars, const ltl::Lasso& run, std::string& why) {
  if (run.values.empty()) {
    why = "the trace has no step";
    return false;
  }
  if (run.loop >= 0) {
    if (ltl::holds(pool, f, run)) return true;
    why = "the run it shows does not violate the refinement step";
    return false;
  }
  // A finite counterexample is a bad prefix: f and the prefix's letters
  // (X^i of each literal at step i) must leave no continuation where f fails.
  int prefix = pool.constant(true);
  for (int i = run.length() - 1; i >= 0; --i) {
    int letter = pool.constant(true);
    for (int v = 0; v < vars; ++v) {
      const int lit = pool.var(v);
      letter = pool.mk_and(
          letter, run.values[static_cast<std::size_t>(i)][static_cast<std::size_t>(v)] ? lit : pool.mk_not(lit));
    }
    prefix = i == run.length() - 1 ? letter : pool.mk_and(letter, pool.unary(ltl::Op::Next, prefix));
  }
  const ltl::Sat s = ltl::satisfiable(pool, pool.mk_and(prefix, pool.mk_not(f)), vars);
  if (s.result == ltl::Sat::Result::Unsat) return true;
  why = s.result == ltl::Sat::Result::Sat ? "a continuation of the finite trace it shows satisfies the refinement step"
                                          : "the oracle could not decide its finite trace";
  return false;
}

}  // namespace hunt::contracts
