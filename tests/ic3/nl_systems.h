// Non-linear transition systems for the tests and benchmarks of IC3 over
// products and divisions: a small syntax tree of its own per system
// (expressions over real state variables with products and divisions,
// guarded commands, a property), built as engine terms, evaluated with
// exact rationals for trace replays, and written as SMT-LIB text (Horn
// clauses and unrollings) through a printer of this file, never the
// engine's, that reads the abstract product and division as the real
// ones.
#ifndef TELD_TESTS_IC3_NL_SYSTEMS_H
#define TELD_TESTS_IC3_NL_SYSTEMS_H

#include "ic3/arith_systems.h"
#include "ic3/provers/bmc.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/model/transitionsystem.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/numbers.h"

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace ic3_nl {

using zolt::QNumber;
using zolt::Term_;
using zolt::TheoryLit;
using zolt::ic3::Property;
using zolt::ic3::TransitionSystem;

// SMT-LIB text of an engine term, the abstract product and division read
// as the real ones; variables by name.
class Printer {
 public:
  Printer(zolt::TermManager& m, const zolt::Symbol* fmul, const zolt::Symbol* fdiv) : m_(m), fmul_(fmul), fdiv_(fdiv) {}

  std::string operator()(const Term_* t) {
    const zolt::Symbol* s = t->get_symbol();
    QNumber q;
    if (t == m_.get_true_term()) return "true";
    if (t == m_.get_false_term()) return "false";
    if (m_.is_number(s, &q)) {
      const bool neg = q.sign() < 0;
      const QNumber a = neg ? -q : q;
      std::string body = "(/ " + a.get_num().to_str() + ".0 " + a.get_den().to_str() + ".0)";
      return neg ? "(- " + body + ")" : body;
    }
    if (s == m_.get_pi_symbol()) return "real.pi";
    if (t->get_arity() == 0) {
      auto r = rename.find(t);
      const std::string name = r != rename.end() ? r->second : std::string(s->get_name());
      vars[name] = s->get_output_type() == m_.get_bool_type() ? "Bool" : "Real";
      return "|" + name + "|";
    }
    const std::string name(s->get_name());
    if (name.rfind(".uf.", 0) == 0 && t->get_arity() == 1) {
      // The function that stands for every division by zero: the real
      // division by zero is one function of the dividend too.
      return "(/ " + (*this)(t->get_child(0)) + " 0.0)";
    }
    std::string op;
    if (s == m_.get_sin_symbol()) {
      op = "sin";
    } else if (s == m_.get_exp_symbol()) {
      op = "exp";
    } else if (name.rfind(".{fmul_nra}", 0) == 0) {
      op = "*";
    } else if (name.rfind(".{fdiv_nra}", 0) == 0) {
      op = "/";
    } else if (s == fmul_ || s == m_.get_rat_times_symbol() || s == m_.get_int_times_symbol()) {
      op = "*";
    } else if (s == fdiv_ || s == m_.get_rat_divide_symbol()) {
      op = "/";
    } else if (s == m_.get_and_symbol()) {
      op = "and";
    } else if (s == m_.get_or_symbol()) {
      op = "or";
    } else if (s == m_.get_not_symbol()) {
      op = "not";
    } else if (s == m_.get_iff_symbol() || m_.is_equality(s)) {
      op = "=";
    } else if (s == m_.get_rat_leq_symbol() || s == m_.get_int_leq_symbol()) {
      op = "<=";
    } else if (s == m_.get_rat_plus_symbol() || s == m_.get_int_plus_symbol()) {
      op = "+";
    } else if (m_.is_term_ite(s)) {
      op = "ite";
    } else {
      throw std::runtime_error("no text for " + t->to_str());
    }
    std::string out = "(" + op;
    for (const Term_* c : *t) out += " " + (*this)(c);
    return out + ")";
  }
  std::string declarations() const {
    std::string out = "(set-logic ALL)\n";
    for (const auto& [name, sort] : vars) out += "(declare-fun |" + name + "| () " + sort + ")\n";
    return out;
  }

  std::map<std::string, std::string> vars;
  std::map<const Term_*, std::string> rename;

 private:
  zolt::TermManager& m_;
  const zolt::Symbol* fmul_;
  const zolt::Symbol* fdiv_;
};

// A system over real state variables whose updates and guards multiply
// and divide variables, kept as a syntax tree of its own: the engine's
// terms are built from it, and traces are replayed on it with exact
// rationals.
struct NExpr {
  enum Kind { VAR, NEXT, NUM, ADD, MUL, DIV, EXP, SIN } kind = NUM;
  int var = 0;
  QNumber num;
  std::vector<NExpr> args;
};
struct NForm {
  enum Kind { TRUE, LEQ, LT, EQ, AND, OR, NOT } kind = TRUE;
  std::vector<NExpr> exprs;
  std::vector<NForm> kids;
};

inline NExpr nv(int v, bool next = false) {
  NExpr e;
  e.kind = next ? NExpr::NEXT : NExpr::VAR;
  e.var = v;
  return e;
}
inline NExpr nnum(long n) {
  NExpr e;
  e.num = QNumber(n);
  return e;
}
inline NExpr nop(NExpr::Kind k, NExpr a, NExpr b) {
  NExpr e;
  e.kind = k;
  e.args = {std::move(a), std::move(b)};
  return e;
}
inline NForm ncmp(NForm::Kind k, NExpr a, NExpr b) {
  NForm f;
  f.kind = k;
  f.exprs = {std::move(a), std::move(b)};
  return f;
}
inline NForm nbool(NForm::Kind k, std::vector<NForm> kids) {
  NForm f;
  f.kind = k;
  f.kids = std::move(kids);
  return f;
}

struct NSystem {
  std::vector<const Term_*> cur, next;
  NForm init, trans, prop;

  const Term_* term(zolt::TermManager& m, const NExpr& e) const {
    switch (e.kind) {
      case NExpr::VAR:
        return cur[static_cast<std::size_t>(e.var)];
      case NExpr::NEXT:
        return next[static_cast<std::size_t>(e.var)];
      case NExpr::NUM:
        return m.make_number(e.num);
      case NExpr::ADD:
        return m.make_plus(term(m, e.args[0]), term(m, e.args[1]));
      case NExpr::MUL:
        return m.make_times(term(m, e.args[0]), term(m, e.args[1]));
      case NExpr::EXP:
        return m.make_exp(term(m, e.args[0]));
      case NExpr::SIN:
        return m.make_sin(term(m, e.args[0]));
      default:
        return m.make_divide(term(m, e.args[0]), term(m, e.args[1]));
    }
  }
  const Term_* term(zolt::TermManager& m, const NForm& f) const {
    switch (f.kind) {
      case NForm::TRUE:
        return m.get_true_term();
      case NForm::LEQ:
        return m.make_leq(term(m, f.exprs[0]), term(m, f.exprs[1]));
      case NForm::LT:
        return m.make_not(m.make_leq(term(m, f.exprs[1]), term(m, f.exprs[0])));
      case NForm::EQ:
        return m.make_equal(term(m, f.exprs[0]), term(m, f.exprs[1]));
      case NForm::NOT:
        return m.make_not(term(m, f.kids[0]));
      default: {
        const Term_* out = f.kind == NForm::AND ? m.get_true_term() : m.get_false_term();
        for (const NForm& k : f.kids)
          out = f.kind == NForm::AND ? m.make_and(out, term(m, k)) : m.make_or(out, term(m, k));
        return out;
      }
    }
  }
  void build(zolt::TermManager& m, TransitionSystem& ts) const {
    for (std::size_t i = 0; i < cur.size(); ++i) ts.add_state_var(cur[i], next[i]);
    ts.set_init(term(m, init));
    ts.set_trans(term(m, trans));
    ts.add_property(term(m, prop), Property::KIND_INVAR);
  }

  // Exact values; a division by zero leaves the value undefined, and a
  // formula that needs it is false (the generator guards every division).
  using State = std::vector<QNumber>;
  static bool value(const NExpr& e, const State& c, const State& n, QNumber& out) {
    QNumber a, b;
    switch (e.kind) {
      case NExpr::VAR:
        out = c[static_cast<std::size_t>(e.var)];
        return true;
      case NExpr::NEXT:
        out = n[static_cast<std::size_t>(e.var)];
        return true;
      case NExpr::NUM:
        out = e.num;
        return true;
      case NExpr::EXP:
      case NExpr::SIN:
        // No exact value: a trace through them is not replayed here.
        return false;
      default:
        if (!value(e.args[0], c, n, a) || !value(e.args[1], c, n, b)) return false;
        if (e.kind == NExpr::ADD) out = a + b;
        if (e.kind == NExpr::MUL) out = a * b;
        if (e.kind == NExpr::DIV) {
          if (b == 0) return false;
          out = a * b.inv();
        }
        return true;
    }
  }
  static bool holds(const NForm& f, const State& c, const State& n) {
    QNumber a, b;
    switch (f.kind) {
      case NForm::TRUE:
        return true;
      case NForm::NOT:
        return !holds(f.kids[0], c, n);
      case NForm::AND:
        for (const NForm& k : f.kids)
          if (!holds(k, c, n)) return false;
        return true;
      case NForm::OR:
        for (const NForm& k : f.kids)
          if (holds(k, c, n)) return true;
        return false;
      default:
        if (!value(f.exprs[0], c, n, a) || !value(f.exprs[1], c, n, b)) return false;
        return f.kind == NForm::LEQ ? a <= b : f.kind == NForm::LT ? a < b : a == b;
    }
  }
};

// Random systems of two or three reals: interval or point initial values,
// guarded commands whose updates keep, shift, scale, multiply two
// variables, square or divide by a variable at least 1, guards and
// properties linear or quadratic.
inline NSystem generate(zolt::TermManager& m, uint32_t seed) {
  std::mt19937 rng(seed);
  auto draw = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  NSystem s;
  const int n = 2 + draw(2);
  for (int i = 0; i < n; ++i) {
    const std::string name = std::string("v").append(std::to_string(i));
    s.cur.push_back(m.make_constant(m.make_symbol(name, m.get_real_type())));
    s.next.push_back(m.make_constant(m.make_symbol(name + ".next", m.get_real_type())));
  }
  std::vector<NForm> init;
  for (int i = 0; i < n; ++i) {
    const long c = draw(5) - 1;
    if (draw(3) == 0) {
      init.push_back(ncmp(NForm::LEQ, nnum(c), nv(i)));
      init.push_back(ncmp(NForm::LEQ, nv(i), nnum(c + 1 + draw(2))));
    } else {
      init.push_back(ncmp(NForm::EQ, nv(i), nnum(c)));
    }
  }
  s.init = nbool(NForm::AND, init);
  auto quad = [&] {
    const int i = draw(n), j = draw(n);
    return nop(NExpr::MUL, nv(i), nv(j));
  };
  std::vector<NForm> commands;
  const int nc = 2 + draw(2);
  for (int k = 0; k < nc; ++k) {
    std::vector<NForm> parts;
    if (draw(2) == 0) {
      const NExpr lhs = draw(2) == 0 ? quad() : nv(draw(n));
      parts.push_back(ncmp(NForm::LEQ, lhs, nnum(draw(8) - 2)));
    }
    std::vector<NForm> updates;
    for (int i = 0; i < n; ++i) {
      const int j = draw(n);
      NExpr rhs;
      switch (draw(7)) {
        case 0:
        case 1:
          rhs = nv(i);
          break;
        case 2:
          rhs = nop(NExpr::ADD, nv(i), nnum(draw(3) - 1));
          break;
        case 3:
          rhs = nop(NExpr::MUL, nv(i), nv(j));
          break;
        case 4:
          rhs = nop(NExpr::MUL, nnum(draw(2) == 0 ? -1 : 2), nv(i));
          break;
        case 5:
          rhs = nop(NExpr::ADD, nop(NExpr::MUL, nv(i), nv(i)), nnum(-draw(3)));
          break;
        default:
          // The guard goes first: a replay never divides by zero.
          parts.push_back(ncmp(NForm::LEQ, nnum(1), nv(j)));
          rhs = nop(NExpr::DIV, nv(i), nv(j));
      }
      updates.push_back(ncmp(NForm::EQ, nv(i, true), rhs));
    }
    parts.insert(parts.end(), updates.begin(), updates.end());
    commands.push_back(nbool(NForm::AND, parts));
  }
  s.trans = nbool(NForm::OR, commands);
  switch (draw(3)) {
    case 0:
      s.prop = ncmp(NForm::LEQ, nv(draw(n)), nnum(draw(12)));
      break;
    case 1:
      s.prop = ncmp(NForm::LEQ, quad(), nnum(draw(12)));
      break;
    default:
      s.prop = ncmp(NForm::LEQ, nnum(-draw(4)), quad());
  }
  return s;
}

inline NExpr nfun(NExpr::Kind k, NExpr a) {
  NExpr e;
  e.kind = k;
  e.args = {std::move(a)};
  return e;
}

// Random systems of two reals whose updates take sines and exponentials
// (of negated arguments, so that values stay small) besides shifts and
// scalings; properties linear bounds.
inline NSystem generate_transcendental(zolt::TermManager& m, uint32_t seed) {
  std::mt19937 rng(seed);
  auto draw = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  NSystem s;
  const int n = 2;
  for (int i = 0; i < n; ++i) {
    const std::string name = "w" + std::to_string(i);
    s.cur.push_back(m.make_constant(m.make_symbol(name, m.get_real_type())));
    s.next.push_back(m.make_constant(m.make_symbol(name + ".next", m.get_real_type())));
  }
  std::vector<NForm> init;
  for (int i = 0; i < n; ++i) {
    const long c = draw(5) - 2;
    init.push_back(ncmp(NForm::LEQ, nnum(c), nv(i)));
    init.push_back(ncmp(NForm::LEQ, nv(i), nnum(c + draw(3))));
  }
  s.init = nbool(NForm::AND, init);
  std::vector<NForm> commands;
  for (int k = 0; k < 2; ++k) {
    std::vector<NForm> parts;
    if (draw(2) == 0) parts.push_back(ncmp(NForm::LEQ, nv(draw(n)), nnum(draw(6) - 2)));
    for (int i = 0; i < n; ++i) {
      const int j = draw(n);
      NExpr rhs;
      switch (draw(5)) {
        case 0:
          rhs = nv(i);
          break;
        case 1:
          rhs = nfun(NExpr::SIN, nv(j));
          break;
        case 2:
          rhs = nfun(NExpr::EXP, nop(NExpr::MUL, nnum(-1), nv(j)));
          break;
        case 3:
          rhs = nop(NExpr::ADD, nv(i), nnum(draw(3) - 1));
          break;
        default:
          rhs = nop(NExpr::ADD, nfun(NExpr::SIN, nv(j)), nnum(draw(3) - 1));
      }
      parts.push_back(ncmp(NForm::EQ, nv(i, true), rhs));
    }
    commands.push_back(nbool(NForm::AND, parts));
  }
  s.trans = nbool(NForm::OR, commands);
  const NExpr v = nv(draw(n));
  s.prop = draw(2) == 0 ? ncmp(NForm::LEQ, v, nnum(draw(8) - 1)) : ncmp(NForm::LEQ, nnum(-draw(8)), v);
  return s;
}

// The printer of the system's terms with the variables of step k named
// v@k and their next copies v@(k+1).
inline void name_step(Printer& p, const NSystem& s, int k) {
  for (std::size_t i = 0; i < s.cur.size(); ++i) {
    const std::string base(s.cur[i]->get_symbol()->get_name());
    p.rename[s.cur[i]] = base + "@" + std::to_string(k);
    p.rename[s.next[i]] = base + "@" + std::to_string(k + 1);
  }
}

inline std::string clauses_text(Printer& p, const std::vector<std::vector<TheoryLit>>& clauses) {
  std::string out = "(and true";
  for (const auto& c : clauses) {
    out += " (or false";
    for (TheoryLit l : c) {
      const std::string a = p(zolt::tlit_atom(l));
      out += zolt::tlit_negated(l) ? " (not " + a + ")" : " " + a;
    }
    out += ")";
  }
  return out + ")";
}

// SMT-LIB scripts of the three obligations of an invariant of s (initial
// states, step, property), each unsat exactly when it holds.
inline std::vector<std::string> invariant_obligations(zolt::TermManager& m, const NSystem& s,
                                                      const std::vector<std::vector<TheoryLit>>& inv) {
  Printer p0(m, nullptr, nullptr), p1(m, nullptr, nullptr);
  name_step(p0, s, 0);
  name_step(p1, s, 1);
  const std::string I = p0(s.term(m, s.init)), R = p0(s.term(m, s.trans)), P = p0(s.term(m, s.prop));
  const std::string inv0 = clauses_text(p0, inv), inv1 = clauses_text(p1, inv);
  p0.vars.insert(p1.vars.begin(), p1.vars.end());
  std::vector<std::string> out;
  for (const std::string& body : {"(assert " + I + ")(assert (not " + inv0 + "))",
                                  "(assert " + inv0 + ")(assert " + R + ")(assert (not " + inv1 + "))",
                                  "(assert " + inv0 + ")(assert (not " + P + "))"}) {
    out.push_back(p0.declarations() + body + "\n(check-sat)\n");
  }
  return out;
}

// The SMT-LIB script of a violation of s's property after k steps, sat
// exactly when there is one.
inline std::string unrolling(zolt::TermManager& m, const NSystem& s, int k) {
  Printer pu(m, nullptr, nullptr);
  std::string body;
  name_step(pu, s, 0);
  body += "(assert " + pu(s.term(m, s.init)) + ")";
  for (int i = 0; i < k; ++i) {
    name_step(pu, s, i);
    body += "(assert " + pu(s.term(m, s.trans)) + ")";
  }
  name_step(pu, s, k);
  body += "(assert (not " + pu(s.term(m, s.prop)) + "))";
  return pu.declarations() + body + "\n(check-sat)\n";
}

// The constrained Horn clauses of the system: sat exactly when the
// property is an invariant.
inline std::string horn(zolt::TermManager& m, const NSystem& s) {
  Printer p(m, nullptr, nullptr);
  std::string args, args_next, sorts, bound;
  for (std::size_t i = 0; i < s.cur.size(); ++i) {
    const std::string c(s.cur[i]->get_symbol()->get_name());
    p.rename[s.cur[i]] = c;
    p.rename[s.next[i]] = c + "_n";
    args += " |" + c + "|";
    args_next += " |" + c + "_n|";
    sorts += " Real";
    bound += " (|" + c + "| Real) (|" + c + "_n| Real)";
  }
  const std::string I = p(s.term(m, s.init)), R = p(s.term(m, s.trans)), P = p(s.term(m, s.prop));
  std::string out = "(set-logic HORN)\n(declare-fun Inv (" + sorts + ") Bool)\n";
  out += "(assert (forall (" + bound + ") (=> " + I + " (Inv" + args + "))))\n";
  out += "(assert (forall (" + bound + ") (=> (and (Inv" + args + ") " + R + ") (Inv" + args_next + "))))\n";
  out += "(assert (forall (" + bound + ") (=> (and (Inv" + args + ") (not " + P + ")) false)))\n";
  return out + "(check-sat)\n";
}

// This tool's bounded model checker on the concrete model to depth k,
// undecided after 5 s.
inline zolt::lbool bmc_verdict(zolt::TermManager& m, const NSystem& s, int k) {
  TransitionSystem ts(&m);
  s.build(m, ts);
  zolt::ic3::ModelManager mm(&m);
  mm.init(ts);
  zolt::ic3::OptionsManager opts;
  opts.set_option("bmc", "max_k", std::to_string(k));
  opts.update_options(mm.features());
  zolt::Logger logger;
  ic3_arith::Deadline deadline(5);
  mm.set_termination_test(&deadline);
  zolt::lbool r = zolt::l_Undef;
  try {
    zolt::ic3::BmcProver bmc(logger, &mm, &opts);
    r = bmc.prove(0);
  } catch (const zolt::TerminationTest::terminated&) {
  } catch (const zolt::Exception&) {
    // An engine that cannot decide the unrolling gives no verdict.
  }
  mm.set_termination_test(nullptr);
  return r;
}

}  // namespace ic3_nl

#endif
