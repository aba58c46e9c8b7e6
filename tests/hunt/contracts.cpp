// Random contract hierarchies, their obligations, and teld's report and
// traces read back.
#include "contracts.h"

#include <regex>

#include "readback.h"

namespace hunt::contracts {

// An entry's index is its variable number in the contracts of integer hierarchies, and `holds`
// must compute exactly what `text` says, because teld reads the one and the oracle evaluates the
// other. With truncating remainders "%o mod 2 = 1" is false for o = -3, where -3 % 2 is -1.
const std::vector<AtomKind> kAtoms{
    {"%i > 0", [](long i, long, long, long) { return i > 0; }},
    {"%o = %i", [](long i, long o, long, long) { return o == i; }},
    {"next(%o) = %o + 1", [](long, long o, long, long no) { return no == o + 1; }},
    {"%o >= 2", [](long, long o, long, long) { return o >= 2; }},
    {"%i + %o < 3", [](long i, long o, long, long) { return i + o < 3; }},
    {"next(%o) > %o", [](long, long o, long, long no) { return no > o; }},
    {"%o = 0", [](long, long o, long, long) { return o == 0; }},
    {"next(%i) = %i", [](long i, long, long ni, long) { return ni == i; }},
    {"%o > %i", [](long i, long o, long, long) { return o > i; }},
    // Remainders by constants: the sign of the dividend, as in C.
    {"%o mod 2 = 1", [](long, long o, long, long) { return o % 2 == 1; }},
    {"%i mod 3 = %o mod -3", [](long i, long o, long, long) { return i % 3 == o % -3; }},
};

namespace {

using ltl::Op;

// Decided by the text alone: true for kinds 2, 5 and 7. An atom whose `holds` uses next_in or
// next_out must therefore have "next" in its text, or the last step of a finite prefix would be
// given a value it does not have.
bool reads_next(int kind) {
  return std::string(kAtoms[static_cast<std::size_t>(kind)].text).find("next") != std::string::npos;
}

// The QCT text of atom kind k over the ports named in and out.
std::string atom_text(int k, const std::string& in, const std::string& out) {
  // Kind 2 over x and y becomes "(next(y) = y + 1)". The parentheses keep the comparison a single
  // operand inside the LTL formula around it. The port names must not contain %i or %o themselves,
  // or the replacement would never end.
  std::string t = kAtoms[static_cast<std::size_t>(k)].text;
  for (std::size_t at; (at = t.find("%i")) != std::string::npos;) t.replace(at, 2, in);
  for (std::size_t at; (at = t.find("%o")) != std::string::npos;) t.replace(at, 2, out);
  return "(" + t + ")";
}

// A contract in the shapes contracts take: an assumption that is TRUE or a
// formula, a guarantee that is G of a step relation or a formula.
Contract random_contract(ltl::Pool& pool, std::mt19937_64& rng, const ltl::GenOptions& o, int vars) {
  Contract c;
  c.assume = coin(rng) ? pool.constant(true) : ltl::random_formula(pool, rng, vars, 2, o);
  if (coin(rng)) {
    // Drawn in two statements because the order in which function arguments are evaluated is
    // unspecified, and the formulas should depend on the generator's state alone. The guarantee
    // becomes G (a -> X b).
    const int a = ltl::random_formula(pool, rng, vars, 1, o);
    const int b = ltl::random_formula(pool, rng, vars, 1, o);
    c.guarantee = pool.unary(Op::Globally, pool.mk_implies(a, pool.unary(Op::Next, b)));
  } else {
    c.guarantee = ltl::random_formula(pool, rng, vars, 2, o);
  }
  return c;
}

// ports: the input's and the output's names; the formulas' variables are
// those ports, or the atoms over them.
std::string contract_text(const ltl::Pool& pool, const char* name, const Contract& c,
                          const std::vector<std::string>& ports, bool integers,
                          const std::vector<std::string>& clock_atoms, const std::string& clock,
                          const std::string& clock2, int events, const std::vector<std::string>& event_atoms) {
  // Position in `names` is the variable number: the ports or the atoms over them, then the events,
  // the clock atoms and the event atoms. With boolean ports, one event and one clock atom, 0 and 1
  // are the ports, 2 is e and 3 the clock atom. random_hierarchy counts its variables and
  // refinement renumbers them in this same order.
  std::vector<std::string> names = ports;
  if (integers) {
    names.clear();
    for (std::size_t k = 0; k < kAtoms.size(); ++k) names.push_back(atom_text(static_cast<int>(k), ports[0], ports[1]));
  }
  for (const std::string& e : event_names(events)) names.push_back(e);
  // Taken by value, since the placeholders are filled in differently for each component: "%c >= 1"
  // is "(t >= 1)" in System and "(k >= 1)" in Mid and Leaf.
  for (std::string t : clock_atoms) {
    for (std::size_t at = t.find("%c"); at != std::string::npos; at = t.find("%c")) t.replace(at, 2, clock);
    for (std::size_t at = t.find("%d"); at != std::string::npos; at = t.find("%d")) t.replace(at, 2, clock2);
    names.push_back("(" + t + ")");
  }
  for (const std::string& t : event_atoms) names.push_back("(" + t + ")");
  return std::string("  CONTRACT ") + name + "\n    assume : " + pool.text(c.assume, names) +
         ";\n    guarantee : " + pool.text(c.guarantee, names) + ";\n";
}

}  // namespace

// Yields distinct names for at most two events, as every index after the first gives "f".
std::vector<std::string> event_names(int events) {
  std::vector<std::string> out;
  for (int k = 0; k < events; ++k) out.push_back(k == 0 ? "e" : "f");
  return out;
}

// The three contracts are indices into h.pool and mean nothing in another pool. `async` is not
// drawn here and keeps its default. The order of the draws is part of the result: moving one
// changes the hierarchy a given seed produces.
Hierarchy random_hierarchy(std::mt19937_64& rng, const ltl::GenOptions& o, bool integers,
                           const std::vector<std::string>& clock_atoms, int events,
                           const std::vector<std::string>& event_atoms) {
  Hierarchy h;
  h.integers = integers;
  h.clock_atoms = clock_atoms;
  h.events = events;
  h.event_atoms = event_atoms;
  h.three_levels = coin(rng, 0.3);
  h.subs = uniform(rng, 1, 2);
  h.s1_from_x = coin(rng);
  // Every contract ranges over the same variables. Boolean ports with one event and two clock
  // atoms make 2 + 1 + 2 = 5. The count must match the names contract_text lists, or a formula
  // would use a variable that has no text.
  const int vars = (integers ? static_cast<int>(kAtoms.size()) : 2) + events + static_cast<int>(clock_atoms.size()) +
                   static_cast<int>(event_atoms.size());
  h.system = random_contract(h.pool, rng, o, vars);
  h.mid = random_contract(h.pool, rng, o, vars);
  h.leaf = random_contract(h.pool, rng, o, vars);
  return h;
}

bool Hierarchy::two_clocks() const {
  for (const std::string& t : clock_atoms)
    if (t.find("%d") != std::string::npos) return true;
  return false;
}

// Writes System, then Mid if there are three levels, then Leaf. The instance and port names used
// here are the ones obligations() builds its trace names from, such as "System.s0.o" and
// "Mid.a.o", so a renaming has to be made in both places.
std::string Hierarchy::qct() const {
  const std::string type_name = integers ? "integer" : "boolean";
  const std::string ports = "  INPUT PORT %i : " + type_name + ";\n  OUTPUT PORT %o : " + type_name + ";\n";
  const bool clocked = !clock_atoms.empty();
  const bool two = two_clocks();
  // Declares one component's ports in the order input, output, clocks, events. The clock names are
  // ignored when the hierarchy has no such clock.
  auto interface = [&](const char* in, const char* out, const char* clock, const char* clock2) {
    std::string t = ports;
    t.replace(t.find("%i"), 2, in);
    t.replace(t.find("%o"), 2, out);
    if (clocked) t += std::string("  INPUT PORT ") + clock + " : clock;\n";
    if (two) t += std::string("  INPUT PORT ") + clock2 + " : clock;\n";
    for (const std::string& e : event_names(events)) t += "  INPUT PORT " + e + " : event;\n";
    return t;
  };
  // The event ports of the instances, connected to their parent's.
  auto connect_events = [&](const std::string& instance) {
    std::string t;
    for (const std::string& e : event_names(events)) t += "  CONNECTION " + instance + "." + e + " := " + e + ";\n";
    return t;
  };
  std::string t = "COMPONENT System system\nINTERFACE\n" + interface("x", "y", "t", "u");
  t += contract_text(pool, "c", system, {"x", "y"}, integers, clock_atoms, "t", "u", events, event_atoms);
  // Only System's refinement can be asynchronous; Mid's is written as a plain one.
  t += async ? "ASYNC REFINEMENT\n" : "REFINEMENT\n";
  // Both instances have the same type and thus the same contract, which is why obligations() uses
  // a single `sub` for them.
  const char* type = three_levels ? "Mid" : "Leaf";
  for (int s = 0; s < subs; ++s) t += "  SUB s" + std::to_string(s) + " : " + type + ";\n";
  t += "  CONNECTION s0.i := x;\n";
  if (subs == 2) t += std::string("  CONNECTION s1.i := ") + (s1_from_x ? "x" : "s0.o") + ";\n";
  for (int s = 0; clocked && s < subs; ++s) t += "  CONNECTION s" + std::to_string(s) + ".k := t;\n";
  for (int s = 0; two && s < subs; ++s) t += "  CONNECTION s" + std::to_string(s) + ".v := u;\n";
  for (int s = 0; s < subs; ++s) t += connect_events("s" + std::to_string(s));
  // System's output comes from the last instance: s0.o with one, s1.o with two. When s1 reads x as
  // well, s0.o drives nothing but still appears in s0's contract.
  t += "  CONNECTION y := s" + std::to_string(subs - 1) + ".o;\n";
  t += std::string("  CONTRACT c REFINEDBY s0.d") + (subs == 2 ? ", s1.d" : "") + ";\n\n";
  if (three_levels) {
    t += "COMPONENT Mid\nINTERFACE\n" + interface("i", "o", "k", "v");
    t += contract_text(pool, "d", mid, {"i", "o"}, integers, clock_atoms, "k", "v", events, event_atoms);
    t += "REFINEMENT\n  SUB a : Leaf;\n  SUB b : Leaf;\n  CONNECTION a.i := i;\n  CONNECTION b.i := a.o;\n";
    if (clocked) t += "  CONNECTION a.k := k;\n  CONNECTION b.k := k;\n";
    if (two) t += "  CONNECTION a.v := v;\n  CONNECTION b.v := v;\n";
    t += connect_events("a") + connect_events("b");
    t += "  CONNECTION o := b.o;\n  CONTRACT d REFINEDBY a.d, b.d;\n\n";
  }
  t += "COMPONENT Leaf\nINTERFACE\n" + interface("i", "o", "k", "v");
  t += contract_text(pool, "d", leaf, {"i", "o"}, integers, clock_atoms, "k", "v", events, event_atoms);
  return t;
}

// In a hierarchy of integer ports, ports are bound by their numbers, and a
// contract's atom k becomes the obligation's atom (k, in, out).
void refinement(ltl::Pool& pool, bool integers, const std::string& component, const char* contract_id,
                const Contract& p, int parent_in, int parent_out, const std::vector<Member>& members,
                const std::vector<std::string>& names, std::vector<Obligation>& out, int clock_atoms, int events) {
  // Numbers the atoms in the order they are first bound, and an equal (kind, in, out) reuses its
  // number. With two instances in series the parent's atoms over ports (0, 2) take 0 to 10, s0's
  // over (0, 1) take 11 to 21 and s1's over (1, 2) take 22 to 32. With one instance the parent and
  // s0 share ports (0, 1), so 11 atoms serve both.
  std::map<Atom, int> atoms;
  std::vector<Atom> atom_list;
  auto bind = [&](int f, int in, int o) {
    if (!integers) {
      std::map<int, int> subst{{0, pool.var(in)}, {1, pool.var(o)}};
      // `names` ends with the events, and the clock atoms are numbered after all names. For x,
      // s0.o, s1.o and e, contract variable 2 becomes 4 - 1 + 0 = 3, and the first clock atom,
      // contract variable 3, becomes 4.
      const int ports = static_cast<int>(names.size());
      for (int j = 0; j < events; ++j) subst[2 + j] = pool.var(ports - events + j);
      for (int j = 0; j < clock_atoms; ++j) subst[2 + events + j] = pool.var(ports + j);
      return pool.substitute(f, subst);
    }
    std::map<int, int> subst;
    for (std::size_t k = 0; k < kAtoms.size(); ++k) {
      const Atom a{static_cast<int>(k), in, o};
      auto [it, fresh] = atoms.emplace(a, static_cast<int>(atom_list.size()));
      if (fresh) atom_list.push_back(a);
      subst[static_cast<int>(k)] = pool.var(it->second);
    }
    return pool.substitute(f, subst);
  };
  // All binding is done before the first obligation is stored, because each one receives a copy of
  // atom_list and that copy must already cover every atom its formula uses.
  const int a = bind(p.assume, parent_in, parent_out);
  const int g = bind(p.guarantee, parent_in, parent_out);
  std::vector<int> normalised;
  std::vector<int> assumptions;
  for (const Member& m : members) {
    const int ma = bind(m.contract.assume, m.input, m.output);
    const int mg = bind(m.contract.guarantee, m.input, m.output);
    assumptions.push_back(ma);
    // A member owes its guarantee only where its assumption holds, so assume -> guarantee is what
    // the others may rely on.
    normalised.push_back(pool.mk_implies(ma, mg));
  }
  int imp = pool.constant(true);
  for (int n : normalised) imp = pool.mk_and(imp, n);
  // Satisfied by a run on which every member keeps its contract while the parent's is broken. No
  // such run means the implementation step holds.
  imp = pool.mk_and(imp, pool.mk_not(pool.mk_implies(a, g)));
  out.push_back({component, std::string("implementation of ") + contract_id, imp, names, atom_list, "", "", events});
  for (std::size_t j = 0; j < members.size(); ++j) {
    // A run that satisfies this meets the parent's assumption and the other members' contracts,
    // yet breaks member j's assumption. Member j's own contract is left out, so it cannot help to
    // justify its own assumption. A sole member leaves only the parent's assumption.
    int env = pool.constant(true);
    for (std::size_t i = 0; i < members.size(); ++i)
      if (i != j) env = pool.mk_and(env, normalised[i]);
    env = pool.mk_and(pool.mk_and(env, a), pool.mk_not(assumptions[j]));
    out.push_back({component, "environment of " + members[j].id, env, names, atom_list, "", "", events});
  }
}

std::vector<Obligation> obligations(Hierarchy& h) {
  std::vector<Obligation> out;
  ltl::Pool& pool = h.pool;
  // Ports by number: x (or Mid's i) 0, s0.o (a.o) 1, s1.o (b.o) 2.
  const int x = 0, s0o = 1, s1o = 2;
  const Contract& sub = h.three_levels ? h.mid : h.leaf;
  std::vector<Member> members{{"s0.d", sub, x, s0o}};
  if (h.subs == 2) members.push_back({"s1.d", sub, h.s1_from_x ? x : s0o, s1o});
  std::vector<std::string> names{"System.x", "System.s0.o"};
  if (h.subs == 2) names.push_back("System.s1.o");
  const std::vector<std::string> events = event_names(h.events);
  for (const std::string& e : events) names.push_back("System." + e);
  const int clocks = static_cast<int>(h.clock_atoms.size() + h.event_atoms.size());
  refinement(pool, h.integers, "System", "c", h.system, x, h.subs == 2 ? s1o : s0o, members, names, out, clocks,
             h.events);
  const bool two = h.two_clocks();
  const bool clocked = !h.clock_atoms.empty();
  // Runs before Mid's obligations are appended, so that System's clocks reach only System's
  // obligations. Mid's are marked afterwards, from index `first` on.
  for (Obligation& ob : out) {
    if (clocked) ob.clock = "System.t";
    if (two) ob.clock2 = "System.u";
  }
  if (h.three_levels) {
    const int i = 0, ao = 1, bo = 2;
    const std::size_t first = out.size();
    std::vector<std::string> mid{"Mid.i", "Mid.a.o", "Mid.b.o"};
    for (const std::string& e : events) mid.push_back("Mid." + e);
    refinement(pool, h.integers, "Mid", "d", h.mid, i, bo, {{"a.d", h.leaf, i, ao}, {"b.d", h.leaf, ao, bo}}, mid, out,
               clocks, h.events);
    for (std::size_t k = first; k < out.size() && clocked; ++k) {
      out[k].clock = "Mid.k";
      if (two) out[k].clock2 = "Mid.v";
    }
  }
  return out;
}

// Walks the report line by line: a header sets the component for the verdicts that follow it, and
// a verdict ahead of any header gets an empty one. Each other line goes to teld_verdicts as if it
// were the whole text of a run that exited with 0, and only its first answer counts.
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

// A state machine over the printed lines. Loop and elapse markers precede the state they describe
// and are held in flags until its header arrives; value lines then go to the step that header
// opened.
std::map<int, Trace> read_traces(const std::string& output) {
  static const std::regex state(R"(-> State[^:]*: (\d+)\.(\d+) <-)");
  // The value must be a single token, so "t = t + f'1/4" fails here and is caught by `increment`
  // instead.
  static const std::regex value(R"(^\s+([A-Za-z_][A-Za-z0-9_.\[\]]*) = (\S+)\s*$)");
  static const std::regex increment(
      R"(^\s+([A-Za-z_][A-Za-z0-9_.\[\]]*) = ([A-Za-z_][A-Za-z0-9_.\[\]]*) \+ (\S+)\s*$)");
  static const std::regex delta(R"(delta = ([^ \]]+))");
  static const std::regex parameters(R"(-> Parameters: (\d+) <-)");
  std::map<int, Trace> out;
  // This and the other two pointers refer to elements of std::map, which stay in place when
  // further traces are inserted.
  Trace* current = nullptr;
  // The parameters a trace's header block gives (frozen values), which
  // hold in its every step, by trace; read while `in_parameters`.
  std::map<int, std::map<std::string, std::string>> given;
  std::map<std::string, std::string>* in_parameters = nullptr;
  bool loop_next = false, elapse = false;
  std::string elapse_delta;
  // The inputs a trace's blocks printed last, by trace (the printer keeps
  // them over the whole trace), and whether a block is being read.
  std::map<int, std::map<std::string, std::string>> printed_inputs;
  std::map<std::string, std::string>* inputs = nullptr;
  bool in_block = false;
  for (const std::string& l : lines(output)) {
    std::smatch m;
    if (current != nullptr && !current->steps.empty() &&
        (contains(l, "-> Transition Events:") || contains(l, "-> Input:"))) {
      // The block describes the transition out of the latest step, so it is filed under that step.
      // It starts from the values the trace's blocks printed last, since an unchanged input is not
      // printed again.
      in_block = true;
      current->inputs.back() = *inputs;
      continue;
    }
    if (contains(l, "-- Loop starts here")) {
      loop_next = true;
      continue;
    }
    if (contains(l, "-- [ time elapse")) {
      elapse = true;
      std::smatch d;
      // "delta = f'1/4" yields "f'1/4"; a marker without a delta yields an empty string, which
      // also clears the one before.
      elapse_delta = std::regex_search(l, d, delta) ? d[1].str() : "";
    }
    if (contains(l, "-- [ discrete transition")) elapse = false;
    if (std::regex_search(l, m, parameters)) {
      in_parameters = &given[std::stoi(m[1].str())];
      continue;
    }
    if (std::regex_search(l, m, state)) {
      in_block = false;
      in_parameters = nullptr;
      current = &out[std::stoi(m[1].str())];
      inputs = &printed_inputs[std::stoi(m[1].str())];
      // Only what changed is printed: a step starts from the one before.
      current->steps.push_back(current->steps.empty() ? given[std::stoi(m[1].str())] : current->steps.back());
      // The step has just been added, hence the minus one. If several states are marked, the last
      // mark wins here; loop_marks collects them all.
      if (loop_next) current->loop = static_cast<int>(current->steps.size()) - 1;
      // The vectors of a Trace grow together, one entry per state header, so that back() means the
      // same step in each of them.
      current->timed.push_back(elapse && current->steps.size() > 1);
      current->deltas.push_back(current->timed.back() ? elapse_delta : "");
      current->changes.emplace_back();
      current->inputs.emplace_back();
      loop_next = false;
      elapse = false;
      continue;
    }
    if (in_parameters != nullptr && std::regex_match(l, m, value)) {
      (*in_parameters)[m[1].str()] = m[2].str();
      // Skipping the rest keeps a header's parameters out of the previous trace, to which
      // `current` may still point.
      continue;
    }
    if (current != nullptr && std::regex_match(l, m, increment) && m[1].str() == m[2].str())
      current->changes.back()[m[1].str()] = "+" + m[3].str();
    // Values from an input block are also entered in the step itself, and that is how to_lasso
    // finds a value for an event port.
    if (current != nullptr && std::regex_match(l, m, value)) {
      current->steps.back()[m[1].str()] = m[2].str();
      current->changes.back()[m[1].str()] = m[2].str();
      if (in_block) current->inputs.back()[m[1].str()] = (*inputs)[m[1].str()] = m[2].str();
    }
    if (contains(l, "Trace Description:")) current = nullptr, in_block = false, in_parameters = nullptr;
  }
  return out;
}

// Printed steps count from 1, the result from 0: a mark before "-> State: 2.3 <-" adds 2 to the
// list of trace 2. A mark applies only to the next state header.
std::map<int, std::vector<int>> loop_marks(const std::string& text) {
  std::map<int, std::vector<int>> out;
  bool mark = false;
  for (const std::string& l : lines(text)) {
    if (contains(l, "-- Loop starts here")) {
      mark = true;
      continue;
    }
    const auto at = l.find("-> State");
    if (at == std::string::npos) continue;
    if (mark) {
      const auto colon = l.find(": ", at);
      const auto dot = l.find('.', colon);
      if (colon != std::string::npos && dot != std::string::npos)
        out[std::stoi(l.substr(colon + 2))].push_back(std::stoi(l.substr(dot + 1)) - 1);
    }
    mark = false;
  }
  return out;
}

// Each step becomes one letter whose bit k is the value of names[k], so `names` must be in the
// order of the formula's variables.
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
      if (it->second != "TRUE" && it->second != "FALSE") {
        why = n + " = " + it->second + " is no boolean";
        return false;
      }
      letter.push_back(it->second == "TRUE");
    }
    out.values.push_back(letter);
  }
  // Steps A, B, C, B with loop 1 become A, B, C, still looping to 1. The length test preserves a
  // loop made of the last state alone: A, B with loop 1 keeps both.
  out.loop = t.loop;
  // The printed lasso ends with a copy of its loop's first state.
  if (out.loop >= 0 && out.length() > out.loop + 1 &&
      out.values.back() == out.values[static_cast<std::size_t>(out.loop)])
    out.values.pop_back();
  return true;
}

bool to_lasso(const Trace& t, const Obligation& ob, ltl::Lasso& out, std::vector<std::vector<bool>>& known,
              std::string& why) {
  std::vector<std::vector<long>> values;
  for (const auto& step : t.steps) {
    std::vector<long> row;
    for (const std::string& n : ob.names) {
      auto it = step.find(n);
      if (it == step.end()) {
        why = "the trace gives no value to " + n;
        return false;
      }
      char* end = nullptr;
      const long v = std::strtol(it->second.c_str(), &end, 10);
      // The whole value has to be a number: strtol alone would accept "12abc" as 12.
      if (end == it->second.c_str() || *end != '\0') {
        why = n + " = " + it->second + " is no integer";
        return false;
      }
      row.push_back(v);
    }
    values.push_back(row);
  }
  int loop = t.loop;
  // The copy of the loop's first state is recognised by the integers, not the atoms, since
  // different integers can give equal letters. It has to go before the atoms are evaluated, as a
  // step's successor is computed from the length.
  if (loop >= 0 && static_cast<int>(values.size()) > loop + 1 &&
      values.back() == values[static_cast<std::size_t>(loop)])
    values.pop_back();
  const int n = static_cast<int>(values.size());
  out = ltl::Lasso{};
  out.loop = loop;
  known.assign(static_cast<std::size_t>(n), std::vector<bool>(ob.atoms.size(), true));
  for (int p = 0; p < n; ++p) {
    // With three steps and loop 1, step 2 is followed by step 1; with no loop its successor is -1.
    const int q = p + 1 < n ? p + 1 : loop;  // -1 past the end of a finite prefix
    std::vector<bool> letter;
    for (std::size_t k = 0; k < ob.atoms.size(); ++k) {
      const Atom& a = ob.atoms[k];
      const auto& now = values[static_cast<std::size_t>(p)];
      if (q < 0 && reads_next(a.kind)) {
        // The false pushed here is a placeholder that keeps the letter's positions aligned with
        // the atoms; shows skips it because `known` is false.
        known[static_cast<std::size_t>(p)][k] = false;
        letter.push_back(false);
        continue;
      }
      // Without a successor only atoms that do not look at the next step get here, so passing the
      // current values in its place cannot affect them.
      const auto& nx = values[static_cast<std::size_t>(q < 0 ? p : q)];
      letter.push_back(kAtoms[static_cast<std::size_t>(a.kind)].holds(
          now[static_cast<std::size_t>(a.in)], now[static_cast<std::size_t>(a.out)], nx[static_cast<std::size_t>(a.in)],
          nx[static_cast<std::size_t>(a.out)]));
    }
    out.values.push_back(letter);
  }
  return true;
}

Shown shows(ltl::Pool& pool, int f, int vars, const ltl::Lasso& run, std::string& why,
            const std::vector<std::vector<bool>>* known) {
  if (run.values.empty()) {
    why = "the trace has no step";
    return Shown::No;
  }
  if (run.loop >= 0) {
    // A lasso fixes the whole infinite run, so f is evaluated on it directly, without the tableau.
    if (ltl::holds(pool, f, run)) return Shown::Yes;
    why = "the run it shows does not violate the refinement step";
    return Shown::No;
  }
  // A finite counterexample stands for the runs that start with it: one of
  // them must satisfy f, which the tableau decides on f and the prefix's
  // letters (X^i of each literal at step i, but those `known` leaves out).
  // Over atoms of integer ports the letters do not say all (the atoms are
  // not independent), so there only "no run" is sure.
  int prefix = pool.constant(true);
  // Built from the last step backwards: letters l0, l1, l2 give l0 & X (l1 & X l2).
  for (int i = run.length() - 1; i >= 0; --i) {
    int letter = pool.constant(true);
    for (int v = 0; v < vars; ++v) {
      if (known != nullptr && !(*known)[static_cast<std::size_t>(i)][static_cast<std::size_t>(v)]) continue;
      const int lit = pool.var(v);
      letter = pool.mk_and(
          letter, run.values[static_cast<std::size_t>(i)][static_cast<std::size_t>(v)] ? lit : pool.mk_not(lit));
    }
    prefix = i == run.length() - 1 ? letter : pool.mk_and(letter, pool.unary(ltl::Op::Next, prefix));
  }
  const ltl::Sat s = ltl::satisfiable(pool, pool.mk_and(prefix, f), vars);
  // The tableau treats atoms as independent and may continue the prefix with "%o = 0" and "%o >=
  // 2" both true, which no integer allows. Satisfiability therefore proves nothing for them, while
  // unsatisfiability does: every integer run is among those it considered.
  if (s.result == ltl::Sat::Result::Sat && known == nullptr) return Shown::Yes;
  if (s.result == ltl::Sat::Result::Unsat) {
    why = "no run that starts with the finite trace it shows violates the refinement step";
    return Shown::No;
  }
  why = "the oracle could not confirm its finite trace";
  return Shown::Unsure;
}

std::vector<EngineRun> run_engines(Workspace& ws, const std::string& time_flag, const std::vector<std::string>& engines,
                                   double seconds, Answer* fatal) {
  std::vector<EngineRun> runs;
  *fatal = Answer::holds();
  for (const std::string& engine : engines) {
    // "bmc -k 4" gives "bmc", and "ic3" without a space is kept whole. Engines that share a first
    // word use the same script name.
    const std::string word = engine.substr(0, engine.find(' '));
    const Workspace::Run run = ws.teld(
        time_flag,
        readback::with_xml("teld_check_refinement -i spec.qct -a " + engine) + "\n" + readback::script(kMostTraces),
        word + ".teld", seconds);
    EngineRun r;
    r.stopped = run.stopped;
    // A stopped run is still recorded, with no verdicts or traces, so the result keeps one entry
    // per engine in the order given.
    if (!run.stopped) {
      const std::vector<Answer> answers = teld_verdicts(run);
      if (!answers.empty() && answers[0].kind == Answer::Kind::Error) {
        *fatal = answers[0];
        // The runs of earlier engines are returned, but not this one, so callers must look at
        // *fatal before matching runs to engines.
        return runs;
      }
      const std::string report = readback::before_traces(run.text);
      r.verdicts = refinement_verdicts(report);
      const readback::Traces traces = readback::read(run.text, ws.dir());
      r.traces = traces.shown;
      // Each counterexample by the number its verdict names, in the text
      // report (which prints it before the verdict), teld_show_traces and
      // the XML.
      std::vector<int> named;
      for (const Verdict& v : r.verdicts)
        if (v.trace > 0) named.push_back(v.trace);
      const std::map<int, Trace> printed = read_traces(report);
      std::string why;
      if (!readback::agree(traces, named, why, &printed)) {
        *fatal = Answer::error(word + "'s traces read back: " + why);
        return runs;
      }
    }
    runs.push_back(r);
  }
  return runs;
}

}  // namespace hunt::contracts
