// Random arithmetic transition systems for the SMT provers of the IC3
// engine, and the outside oracles that judge their answers. A system has
// one to four integer or real state variables, up to two Boolean mode bits
// and maybe a bounded input; its transitions are guarded commands of affine
// updates and its property a linear invariant. The generator draws each
// system as a small syntax tree of its own and writes it both as engine
// terms and as SMT-LIB text: constrained Horn clauses for z3's verdict and
// unrollings for bounded checks and trace replays. Witness terms of the
// engine go to text through a printer of this file, never the engine's.
#ifndef TELD_TESTS_IC3_ARITH_SYSTEMS_H
#define TELD_TESTS_IC3_ARITH_SYSTEMS_H

#include "ic3/model/modelmanager.h"
#include "ic3/model/transitionsystem.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/termination.h"
#include "ic3/cpu_deadline.h"
#include "smt/terms/utils/rusage.h"

#include "smt/solver_process.h"

#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace ic3_arith {

using zolt::Term_;
using zolt::TermManager;
using zolt::TheoryLit;
using Witness = std::vector<std::vector<TheoryLit>>;

// A variable occurrence, current or next state, or the system's function
// applied to one.
struct Ref {
  int var;
  bool primed = false;
  bool fn = false;
};

// sum of coef * var + constant, compared with 0 as op says.
struct Atom {
  enum Op { LEQ, LT, EQ, BOOL };
  Op op = LEQ;
  std::vector<std::pair<int, Ref>> terms;
  int constant = 0;
  Ref bvar{0};  // for BOOL
};

struct Formula {
  enum Kind { TRUE, ATOM, AND, OR, NOT };
  Kind kind = TRUE;
  Atom atom;
  std::vector<Formula> kids;

  static Formula leaf(const Atom& a) {
    Formula f;
    f.kind = ATOM;
    f.atom = a;
    return f;
  }
  static Formula op(Kind k, std::vector<Formula> kids) {
    Formula f;
    f.kind = k;
    f.kids = std::move(kids);
    return f;
  }
};

struct Var {
  std::string name;
  bool is_bool;
  bool input;
  const Term_* cur = nullptr;
  const Term_* next = nullptr;
};

// The printer's view of a term: the name of a variable occurrence.
using Namer = std::function<std::string(int var, bool primed)>;

inline std::string numeral(long n, bool real) {
  const std::string d = std::to_string(n < 0 ? -n : n) + (real ? ".0" : "");
  return n < 0 ? "(- " + d + ")" : d;
}

struct System {
  bool real = false;
  // The name and symbol of the unary integer function, when there is one.
  std::string fn_name;
  const zolt::Symbol* fn = nullptr;
  std::vector<Var> vars;
  Formula init, trans, prop;
  const Term_* init_t = nullptr;
  const Term_* trans_t = nullptr;
  const Term_* prop_t = nullptr;

  std::string sort(const Var& v) const { return v.is_bool ? "Bool" : real ? "Real" : "Int"; }

  std::string text(const Atom& a, const Namer& name) const {
    if (a.op == Atom::BOOL) return name(a.bvar.var, a.bvar.primed);
    std::string sum = "(+ " + numeral(a.constant, real);
    for (const auto& [c, r] : a.terms) {
      const std::string v = r.fn ? "(" + fn_name + " " + name(r.var, r.primed) + ")" : name(r.var, r.primed);
      sum += " (* " + numeral(c, real) + " " + v + ")";
    }
    sum += ")";
    const char* op = a.op == Atom::LEQ ? "<=" : a.op == Atom::LT ? "<" : "=";
    return std::string("(") + op + " " + sum + " " + numeral(0, real) + ")";
  }
  std::string text(const Formula& f, const Namer& name) const {
    switch (f.kind) {
      case Formula::TRUE:
        return "true";
      case Formula::ATOM:
        return text(f.atom, name);
      case Formula::NOT:
        return "(not " + text(f.kids[0], name) + ")";
      default: {
        std::string out = f.kind == Formula::AND ? "(and true" : "(or false";
        for (const Formula& k : f.kids) {
          out += ' ';
          out += text(k, name);
        }
        out += ')';
        return out;
      }
    }
  }

  const Term_* term(TermManager& m, const Atom& a) const {
    auto at = [&](Ref r) {
      const Var& v = vars[static_cast<std::size_t>(r.var)];
      const Term_* t = r.primed ? v.next : v.cur;
      return r.fn ? m.make_term(fn, {t}) : t;
    };
    if (a.op == Atom::BOOL) return at(a.bvar);
    const Term_* sum = m.make_number(a.constant);
    for (const auto& [c, r] : a.terms) sum = m.make_plus(sum, m.make_times(m.make_number(c), at(r)));
    const Term_* zero = m.make_number(0);
    if (a.op == Atom::LEQ) return m.make_leq(sum, zero);
    if (a.op == Atom::LT) return m.make_not(m.make_leq(zero, sum));
    return m.make_equal(sum, zero);
  }
  const Term_* term(TermManager& m, const Formula& f) const {
    switch (f.kind) {
      case Formula::TRUE:
        return m.get_true_term();
      case Formula::ATOM:
        return term(m, f.atom);
      case Formula::NOT:
        return m.make_not(term(m, f.kids[0]));
      default: {
        const Term_* out = f.kind == Formula::AND ? m.get_true_term() : m.get_false_term();
        for (const Formula& k : f.kids)
          out = f.kind == Formula::AND ? m.make_and(out, term(m, k)) : m.make_or(out, term(m, k));
        return out;
      }
    }
  }

  // The constrained Horn clauses of the system: sat exactly when the
  // property is an invariant.
  std::string horn() const {
    std::string decl, args, args_next, state_sorts;
    for (const Var& v : vars) {
      if (v.input) continue;
      state_sorts += ' ';
      state_sorts += sort(v);
      args += ' ';
      args += v.name;
      args_next += ' ';
      args_next += v.name;
      args_next += "_n";
    }
    std::string all;
    for (const Var& v : vars) {
      all += " (" + v.name + " " + sort(v) + ")";
      if (!v.input) all += " (" + v.name + "_n " + sort(v) + ")";
    }
    Namer cur = [&](int i, bool primed) { return vars[static_cast<std::size_t>(i)].name + (primed ? "_n" : ""); };
    std::string out = "(set-logic HORN)\n" + fn_declaration() + "(declare-fun Inv (" + state_sorts + ") Bool)\n";
    out += "(assert (forall (" + all + ") (=> " + text(init, cur) + " (Inv" + args + "))))\n";
    out += "(assert (forall (" + all + ") (=> (and (Inv" + args + ") " + text(trans, cur) + ") (Inv" + args_next +
           "))))\n";
    out += "(assert (forall (" + all + ") (=> (and (Inv" + args + ") (not " + text(prop, cur) + ")) false)))\n";
    return out + "(check-sat)\n";
  }

  // Names of the unrolling: v@k, the next state of step k at k + 1.
  Namer at(int k) const {
    return [this, k](int i, bool primed) {
      const Var& v = vars[static_cast<std::size_t>(i)];
      return "|" + v.name + "@" + std::to_string(primed && !v.input ? k + 1 : k) + "|";
    };
  }
  std::string fn_declaration() const { return fn == nullptr ? "" : "(declare-fun " + fn_name + " (Int) Int)\n"; }
  std::string declarations(int steps) const {
    std::string out = "(set-logic ALL)\n" + fn_declaration();
    for (int k = 0; k < steps; ++k)
      for (const Var& v : vars)
        out += "(declare-fun " + at(k)(static_cast<int>(&v - vars.data()), false) + " () " + sort(v) + ")\n";
    return out;
  }
  // init at 0 and the transitions of steps 0 .. steps - 2.
  std::string path(int steps) const {
    std::string out = declarations(steps) + "(assert " + text(init, at(0)) + ")\n";
    for (int k = 0; k + 1 < steps; ++k) out += "(assert " + text(trans, at(k)) + ")\n";
    return out;
  }

  // The atoms of a formula, each once, in the order met.
  static void atoms(const Formula& f, std::vector<Atom>& out) {
    if (f.kind == Formula::ATOM) {
      out.push_back(f.atom);
      return;
    }
    for (const Formula& k : f.kids) atoms(k, out);
  }

  // The index of an engine variable (current or next), -1 for none.
  int index_of(const Term_* t, bool* primed) const {
    for (std::size_t i = 0; i < vars.size(); ++i) {
      if (vars[i].cur == t || vars[i].next == t) {
        *primed = vars[i].next == t;
        return static_cast<int>(i);
      }
    }
    return -1;
  }
};

// SMT-LIB text of an engine term over the system's variables.
inline std::string term_text(TermManager& m, const System& s, const Term_* t, const Namer& name) {
  const zolt::Symbol* sym = t->get_symbol();
  zolt::QNumber q;
  if (t == m.get_true_term()) return "true";
  if (t == m.get_false_term()) return "false";
  if (t->get_arity() == 0) {
    if (m.is_number(sym, &q)) {
      const bool neg = q.sign() < 0;
      const zolt::QNumber a = neg ? -q : q;
      std::string body;
      if (a.is_integer()) {
        body = a.to_str() + (s.real ? ".0" : "");
      } else {
        body = "(/ " + a.get_num().to_str() + ".0 " + a.get_den().to_str() + ".0)";
      }
      return neg ? "(- " + body + ")" : body;
    }
    bool primed = false;
    const int i = s.index_of(t, &primed);
    if (i < 0) throw std::runtime_error("no variable of the system: " + t->to_str());
    return name(i, primed);
  }
  auto args = [&](std::size_t from) {
    std::string out;
    for (std::size_t k = from; k < t->get_arity(); ++k) out.append(" ").append(term_text(m, s, t->get_child(k), name));
    return out;
  };
  if (s.fn != nullptr && sym == s.fn) return "(" + s.fn_name + args(0) + ")";
  if (m.is_int_modular_congruence(sym, &q)) {
    return "(= (mod (- " + term_text(m, s, t->get_child(0), name) + " " + term_text(m, s, t->get_child(1), name) +
           ") " + q.to_str() + ") 0)";
  }
  std::string op;
  if (sym == m.get_and_symbol()) {
    op = "and";
  } else if (sym == m.get_or_symbol()) {
    op = "or";
  } else if (sym == m.get_not_symbol()) {
    op = "not";
  } else if (sym == m.get_iff_symbol() || m.is_equality(sym)) {
    op = "=";
  } else if (sym == m.get_int_leq_symbol() || sym == m.get_rat_leq_symbol()) {
    op = "<=";
  } else if (sym == m.get_int_plus_symbol() || sym == m.get_rat_plus_symbol()) {
    op = "+";
  } else if (sym == m.get_int_times_symbol() || sym == m.get_rat_times_symbol()) {
    op = "*";
  } else if (m.is_term_ite(sym)) {
    op = "ite";
  } else if (sym == m.get_floor_symbol()) {
    op = "to_int";
  } else {
    throw std::runtime_error("no SMT-LIB text for " + t->to_str());
  }
  return "(" + op + args(0) + ")";
}

inline std::string lit_text(TermManager& m, const System& s, TheoryLit l, const Namer& name) {
  const std::string a = term_text(m, s, zolt::tlit_atom(l), name);
  return zolt::tlit_negated(l) ? "(not " + a + ")" : a;
}

class Generator {
 public:
  // With fn, an integer system whose updates and guards also apply an
  // uninterpreted function.
  Generator(uint32_t seed, bool real, bool fn = false) : rng_(seed), with_fn_(fn && !real) { sys_.real = real; }

  System make(TermManager& m, const std::string& prefix) {
    System& s = sys_;
    const int nv = 1 + draw(4);
    const int nb = draw(3);
    const bool input = draw(2) == 0;
    for (int i = 0; i < nv; ++i) s.vars.push_back({prefix + "x" + std::to_string(i), false, false});
    for (int i = 0; i < nb; ++i) s.vars.push_back({prefix + "b" + std::to_string(i), true, false});
    if (input) s.vars.push_back({prefix + "u", false, true});
    for (int i = 0; i < nv + nb; ++i) nums_or_bools(i).push_back(i);

    std::vector<Formula> init;
    for (int i : nums_) {
      const int c = draw(4) - 1;
      if (draw(3) < 2) {
        init.push_back(Formula::leaf(eq({{1, Ref{i}}}, -c)));
      } else {
        init.push_back(Formula::leaf(leq({{-1, Ref{i}}}, c)));
        init.push_back(Formula::leaf(leq({{1, Ref{i}}}, -(c + draw(3)))));
      }
    }
    for (int i : bools_) {
      if (draw(3) < 2) init.push_back(blit(Ref{i}, draw(2) == 0));
    }
    s.init = Formula::op(Formula::AND, init);

    std::vector<Formula> commands;
    const int nc = 2 + draw(2);
    for (int k = 0; k < nc; ++k) commands.push_back(command(input ? nv + nb : -1));
    std::vector<Formula> tr;
    if (input) {
      const int u = nv + nb;
      tr.push_back(Formula::leaf(leq({{-1, Ref{u}}}, -2)));
      tr.push_back(Formula::leaf(leq({{1, Ref{u}}}, -2)));
    }
    tr.push_back(Formula::op(Formula::OR, commands));
    s.trans = Formula::op(Formula::AND, tr);

    s.prop = property();
    if (with_fn_) {
      s.fn_name = "|" + prefix + "f|";
      s.fn = m.make_symbol(prefix + "f", m.get_function_type({m.get_int_type()}, m.get_int_type()));
    }
    for (Var& v : s.vars) {
      const zolt::Type* t = v.is_bool ? m.get_bool_type() : s.real ? m.get_real_type() : m.get_int_type();
      v.cur = m.make_constant(m.make_symbol(v.name, t));
      if (!v.input) v.next = m.make_constant(m.make_symbol(v.name + ".next", t));
    }
    s.init_t = s.term(m, s.init);
    s.trans_t = s.term(m, s.trans);
    s.prop_t = s.term(m, s.prop);
    return s;
  }

  // The system as the engine's transition system.
  static void build(const System& s, zolt::ic3::TransitionSystem& ts) {
    for (const Var& v : s.vars) {
      if (!v.input) ts.add_state_var(v.cur, v.next);
    }
    ts.set_init(s.init_t);
    ts.set_trans(s.trans_t);
    ts.add_property(s.prop_t, zolt::ic3::Property::KIND_INVAR);
  }

 private:
  int draw(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  std::vector<int>& nums_or_bools(int i) { return sys_.vars[static_cast<std::size_t>(i)].is_bool ? bools_ : nums_; }
  int pick_num() { return nums_[static_cast<std::size_t>(draw(static_cast<int>(nums_.size())))]; }

  static Atom leq(std::vector<std::pair<int, Ref>> t, int c) {
    Atom a;
    a.op = Atom::LEQ;
    a.terms = std::move(t);
    a.constant = c;
    return a;
  }
  static Atom eq(std::vector<std::pair<int, Ref>> t, int c) {
    Atom a = leq(std::move(t), c);
    a.op = Atom::EQ;
    return a;
  }
  static Formula blit(Ref r, bool positive) {
    Atom a;
    a.op = Atom::BOOL;
    a.bvar = r;
    Formula f = Formula::leaf(a);
    return positive ? f : Formula::op(Formula::NOT, {f});
  }
  // A comparison of one or two state variables with a constant.
  Atom linear(int cmax) {
    std::vector<std::pair<int, Ref>> t{{draw(2) == 0 ? 1 : -1, Ref{pick_num()}}};
    if (nums_.size() > 1 && draw(2) == 0) {
      const int y = pick_num();
      const int coef[] = {1, -1, 2};
      if (y != t[0].second.var) t.push_back({coef[draw(3)], Ref{y}});
    }
    Atom a = leq(t, -(draw(cmax + 2) - 1));
    if (sys_.real && draw(4) == 0) a.op = Atom::LT;
    return a;
  }

  Formula command(int input) {
    std::vector<Formula> parts;
    const int guards = draw(3);
    for (int g = 0; g < guards; ++g) {
      if (!bools_.empty() && draw(2) == 0) {
        parts.push_back(
            blit(Ref{bools_[static_cast<std::size_t>(draw(static_cast<int>(bools_.size())))]}, draw(2) == 0));
      } else {
        Atom a = linear(5);
        if (with_fn_ && draw(3) == 0) a.terms[0].second.fn = true;
        parts.push_back(Formula::leaf(a));
      }
    }
    for (int x : nums_) {
      const Ref nx{x, true};
      std::vector<std::pair<int, Ref>> t{{-1, nx}};
      int c = 0;
      const int how = draw(10);
      if (how < 4) {
        t.push_back({1, Ref{x}});
      } else if (how < 6) {
        t.push_back({1, Ref{x}});
        c = draw(4) - 1;
      } else if (how == 6) {
        t.push_back({1, Ref{pick_num()}});
        c = draw(3) - 1;
      } else if (how == 7 && with_fn_) {
        Ref r{pick_num()};
        r.fn = true;
        t.push_back({1, r});
        c = draw(3) - 1;
      } else if (how == 7) {
        c = draw(3);
      } else if (how == 8 && input >= 0) {
        t.push_back({1, Ref{x}});
        t.push_back({1, Ref{input}});
      } else if (sys_.real) {
        // 2 x' = x_j + c: halving, only for reals.
        t[0].first = -2;
        t.push_back({1, Ref{pick_num()}});
        c = draw(3) - 1;
      } else {
        t.push_back({1, Ref{x}});
        c = 1;
      }
      parts.push_back(Formula::leaf(eq(t, c)));
    }
    for (int b : bools_) {
      const int how = draw(4);
      const Formula nb = blit(Ref{b, true}, true);
      if (how == 0) {
        parts.push_back(
            Formula::op(Formula::AND, {Formula::op(Formula::OR, {Formula::op(Formula::NOT, {nb}), blit(Ref{b}, true)}),
                                       Formula::op(Formula::OR, {nb, blit(Ref{b}, false)})}));
      } else if (how == 1) {
        parts.push_back(
            Formula::op(Formula::AND, {Formula::op(Formula::OR, {Formula::op(Formula::NOT, {nb}), blit(Ref{b}, false)}),
                                       Formula::op(Formula::OR, {nb, blit(Ref{b}, true)})}));
      } else {
        parts.push_back(blit(Ref{b, true}, how == 2));
      }
    }
    return Formula::op(Formula::AND, parts);
  }

  Formula property() {
    const int kind = draw(4);
    Formula a = Formula::leaf(linear(6));
    if (kind == 0 || (kind == 1 && bools_.empty())) return a;
    if (kind == 1) {
      return Formula::op(
          Formula::OR,
          {blit(Ref{bools_[static_cast<std::size_t>(draw(static_cast<int>(bools_.size())))]}, draw(2) == 0), a});
    }
    Formula b = Formula::leaf(linear(6));
    return Formula::op(kind == 2 ? Formula::OR : Formula::AND, {a, b});
  }

  std::mt19937 rng_;
  bool with_fn_;
  System sys_;
  std::vector<int> nums_, bools_;
};

// ---------------------------------------------------------------------------
// Oracles

// z3's answer on a script: "sat", "unsat" or anything else (unknown, a
// time-out, an error) as the first line.
inline std::string answer(const std::string& command, const std::string& script) {
  const std::vector<std::string> lines = smt_test::run_solver_lines(command, script);
  return lines.empty() ? "" : lines.front();
}

// The Horn verdict: "sat" the property holds, "unsat" it fails.
inline std::string z3_horn(const System& s, int seconds) {
  return answer("z3 -T:" + std::to_string(seconds), s.horn());
}

// The least number of steps to a violation within max_steps, -1 for none
// (as z3 decides the unrollings; -2 when it gave another answer).
inline int bmc_depth(const System& s, int max_steps) {
  std::string script = s.declarations(max_steps + 1) + "(assert " + s.text(s.init, s.at(0)) + ")\n";
  for (int k = 0; k <= max_steps; ++k) {
    script += "(push 1)(assert (not " + s.text(s.prop, s.at(k)) + "))(check-sat)(pop 1)\n";
    if (k < max_steps) script += "(assert " + s.text(s.trans, s.at(k)) + ")\n";
  }
  const std::vector<std::string> lines = smt_test::run_solver_lines("z3 -T:20", script);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k] == "sat") return static_cast<int>(k);
    if (lines[k] != "unsat") return -2;
  }
  return lines.size() == static_cast<std::size_t>(max_steps + 1) ? -1 : -2;
}

// Whether the states of a trace (cubes over the system's variables) lie
// on a path from an initial state to a violation, as z3 finds.
inline bool z3_replays(TermManager& m, const System& s, const Witness& trace) {
  const int n = static_cast<int>(trace.size());
  std::string script = s.path(n);
  for (int k = 0; k < n; ++k) {
    for (TheoryLit l : trace[static_cast<std::size_t>(k)]) script += "(assert " + lit_text(m, s, l, s.at(k)) + ")\n";
  }
  script += "(assert (not " + s.text(s.prop, s.at(n - 1)) + "))\n(check-sat)\n";
  return answer("z3 -T:20", script) == "sat";
}

// The three conditions of an inductive invariant (clauses of literals over
// state variables) decided by a solver: empty when all hold, else which
// failed.
inline std::string invariant_fails(TermManager& m, const System& s, const Witness& clauses, const std::string& solver) {
  auto inv = [&](int k) {
    std::string out = "(and true";
    for (const auto& c : clauses) {
      out += " (or false";
      for (TheoryLit l : c) out.append(" ").append(lit_text(m, s, l, s.at(k)));
      out += ")";
    }
    return out + ")";
  };
  const std::string decl = s.declarations(2);
  const struct {
    const char* name;
    std::string body;
  } checks[] = {
      {"initiation", "(assert " + s.text(s.init, s.at(0)) + ")(assert (not " + inv(0) + "))"},
      {"consecution", "(assert " + inv(0) + ")(assert " + s.text(s.trans, s.at(0)) + ")(assert (not " + inv(1) + "))"},
      {"safety", "(assert " + inv(0) + ")(assert (not " + s.text(s.prop, s.at(0)) + "))"},
  };
  const std::string command = solver == "z3" ? "z3 -T:20" : "cvc5 --lang smt2 --tlimit=20000";
  for (const auto& c : checks) {
    const std::string a = answer(command, decl + c.body + "\n(check-sat)\n");
    if (a != "unsat") return std::string(c.name) + " (" + solver + ": " + a + ")";
  }
  return "";
}

// Stops the solvers of a prover once the CPU clock passes a deadline.
using Deadline = ic3_test::CpuDeadline;

}  // namespace ic3_arith

#endif
