// Small parametric systems over two bounded integer counters and one
// integer parameter p in 0..5 (or one to three Boolean parameters), with
// an explicit search of every instantiated system for the exact safe set,
// and the SMT-LIB text and value of a region term over the parameters.
#ifndef TELD_TESTS_IC3_PARAM_SYSTEMS_H
#define TELD_TESTS_IC3_PARAM_SYSTEMS_H

#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ic3/model/modelmanager.h"
#include "ic3/model/transitionsystem.h"
#include "reference_checker.h"
#include "smt/terms/termmanager.h"

namespace ic3_param {

using zolt::QNumber;
using zolt::Term_;
using zolt::TermManager;

// cx x + cy y + cp p + c, compared with 0 (<= or =, maybe negated).
struct Lin {
  int cx = 0, cy = 0, cp = 0, c = 0;
  long at(long x, long y, long p) const { return cx * x + cy * y + cp * p + c; }
};

struct Guard {
  enum Kind { LEQ, EQ, INPUT } kind = LEQ;
  Lin lin;
  bool negated = false;
  bool holds(long x, long y, long p, bool in) const {
    const bool v = kind == INPUT ? in : kind == LEQ ? lin.at(x, y, p) <= 0 : lin.at(x, y, p) == 0;
    return v != negated;
  }
};

// A guarded command: when every guard holds, x' and y' take the updates.
struct Command {
  std::vector<Guard> guards;
  Lin nx, ny;
};

// Counters leaving -kRange..kRange go back to the initial state, so every
// instantiated system has finitely many states.
constexpr int kRange = 4;
constexpr int kMaxParam = 5;

struct IntSystem {
  int x0 = 0, y0 = 0;
  std::vector<Command> commands;
  Guard bad;  // a LEQ or EQ guard over x, y, p

  // Whether the property holds when p = pv: every state reachable from the
  // initial one under both input values stays out of bad.
  bool safe(long pv) const {
    std::set<std::pair<long, long>> seen{{x0, y0}};
    std::vector<std::pair<long, long>> work{{x0, y0}};
    for (std::size_t q = 0; q < work.size(); ++q) {
      const auto [x, y] = work[q];
      if (bad.holds(x, y, pv, false)) return false;
      std::vector<std::pair<long, long>> succ;
      if (x < -kRange || x > kRange || y < -kRange || y > kRange) {
        succ.push_back({x0, y0});
      } else {
        for (const Command& c : commands) {
          for (const bool in : {false, true}) {
            bool en = true;
            for (const Guard& g : c.guards) en = en && g.holds(x, y, pv, in);
            if (en) succ.push_back({c.nx.at(x, y, pv), c.ny.at(x, y, pv)});
          }
        }
      }
      for (const auto& s : succ) {
        if (seen.insert(s).second) work.push_back(s);
      }
    }
    return true;
  }
  // Bit v set when p = v is safe, for v in 0..max.
  unsigned safe_set(int max = kMaxParam) const {
    unsigned s = 0;
    for (int v = 0; v <= max; ++v) s |= unsigned(safe(v)) << v;
    return s;
  }
};

class IntSystemBuilder {
 public:
  explicit IntSystemBuilder(TermManager& m) : m_(m) {}

  IntSystem random(std::mt19937_64& rng) {
    auto draw = [&rng](int n) { return int(rng() % unsigned(n)); };
    IntSystem s;
    s.x0 = draw(3) - 1;
    s.y0 = draw(3) - 1;
    const int n = 2 + draw(2);
    for (int k = 0; k < n; ++k) {
      Command c;
      const int guards = draw(3);
      for (int g = 0; g < guards; ++g) {
        Guard gd;
        if (draw(4) == 0) {
          gd.kind = Guard::INPUT;
        } else {
          gd.kind = draw(5) == 0 ? Guard::EQ : Guard::LEQ;
          gd.lin = Lin{draw(3) - 1, draw(3) - 1, draw(3) - 1, draw(7) - 3};
          if (gd.lin.cx == 0 && gd.lin.cy == 0) gd.lin.cx = 1;
        }
        gd.negated = draw(2) == 0;
        c.guards.push_back(gd);
      }
      c.nx = Lin{1, draw(4) == 0 ? 1 : 0, draw(3) - 1, draw(5) - 2};
      c.ny = draw(3) == 0 ? Lin{1, 0, 0, 0} : Lin{0, 1, draw(2), draw(3) - 1};
      s.commands.push_back(c);
    }
    s.bad.kind = draw(4) == 0 ? Guard::EQ : Guard::LEQ;
    s.bad.lin = Lin{-(1 + draw(2)), draw(3) - 1, draw(3) - 1, 2 + draw(5)};
    return s;
  }

  // The model: state x, y, input i and the parameter p (rigid) in 0..5;
  // or, with `bool_params`, Boolean parameters b0, b1, b2 (rigid) and
  // p = b0 + 2 b1 + 4 b2 in 0..7. Reals in place of integers with `real`:
  // every reachable value is still an integer.
  std::unique_ptr<zolt::ic3::ModelManager> model(const IntSystem& s, bool real = false, bool bool_params = false) {
    const std::string tag = std::to_string(serial_++);
    const zolt::Type* I = real ? m_.get_real_type() : m_.get_int_type();
    x = var("x_" + tag, I);
    y = var("y_" + tag, I);
    in = var("i_" + tag, m_.get_bool_type());
    const Term_* xn = var("x_" + tag + ".next", I);
    const Term_* yn = var("y_" + tag + ".next", I);
    zolt::ic3::TransitionSystem ts(&m_);
    ts.add_state_var(x, xn);
    ts.add_state_var(y, yn);
    const Term_* rigid = m_.get_true_term();
    const Term_* init = m_.make_and(m_.make_equal(x, num(s.x0)), m_.make_equal(y, num(s.y0)));
    bools.clear();
    if (bool_params) {
      p = num(0);
      for (int j = 0; j < 3; ++j) {
        // Appended, not added up: GCC 12 warns of a bogus overlap at -O2.
        std::string name = "b";
        name += std::to_string(j);
        name += '_';
        name += tag;
        const Term_* b = var(name, m_.get_bool_type());
        const Term_* bn = var(name + ".next", m_.get_bool_type());
        ts.add_state_var(b, bn);
        ts.add_parameter(b);
        bools.push_back(b);
        rigid = m_.make_and(rigid, m_.make_iff(bn, b));
        // An integer ite, also in a real system: a mixed term there.
        p = m_.make_plus(p, m_.make_term(m_.make_term_ite_symbol(m_.get_int_type()), {b, num(1 << j), num(0)}));
      }
    } else {
      p = var("p_" + tag, I);
      const Term_* pn = var("p_" + tag + ".next", I);
      ts.add_state_var(p, pn);
      ts.add_parameter(p);
      rigid = m_.make_equal(pn, p);
      init = m_.make_and(init, domain(p));
    }
    ts.set_init(init);
    const Term_* in_range = m_.get_true_term();
    for (const Term_* v : {x, y}) {
      in_range = m_.make_and(in_range, m_.make_leq(v, num(kRange)));
      in_range = m_.make_and(in_range, m_.make_leq(num(-kRange), v));
    }
    const Term_* trans =
        m_.make_and(m_.make_not(in_range), m_.make_and(m_.make_equal(xn, num(s.x0)), m_.make_equal(yn, num(s.y0))));
    for (const Command& c : s.commands) {
      const Term_* t = in_range;
      for (const Guard& g : c.guards) t = m_.make_and(t, guard(g));
      t = m_.make_and(t, m_.make_equal(xn, lin(c.nx)));
      t = m_.make_and(t, m_.make_equal(yn, lin(c.ny)));
      trans = m_.make_or(trans, t);
    }
    trans = m_.make_and(trans, rigid);
    ts.set_trans(trans);
    ts.add_property(m_.make_not(guard(s.bad)), zolt::ic3::Property::KIND_INVAR);
    auto mm = std::make_unique<zolt::ic3::ModelManager>(&m_);
    mm->init(ts);
    return mm;
  }

  const Term_* domain(const Term_* v) { return m_.make_and(m_.make_leq(num(0), v), m_.make_leq(v, num(kMaxParam))); }
  const Term_* num(int v) { return m_.make_number(v); }
  const Term_* lin(const Lin& l) {
    const Term_* t = num(l.c);
    if (l.cx != 0) t = m_.make_plus(t, m_.make_times(num(l.cx), x));
    if (l.cy != 0) t = m_.make_plus(t, m_.make_times(num(l.cy), y));
    if (l.cp != 0) t = m_.make_plus(t, m_.make_times(num(l.cp), p));
    return t;
  }
  const Term_* guard(const Guard& g) {
    const Term_* a = g.kind == Guard::INPUT ? in
                     : g.kind == Guard::LEQ ? m_.make_leq(lin(g.lin), num(0))
                                            : m_.make_equal(lin(g.lin), num(0));
    return g.negated ? m_.make_not(a) : a;
  }
  const Term_* var(const std::string& name, const zolt::Type* t) { return m_.make_constant(m_.make_symbol(name, t)); }

  const Term_* x = nullptr;
  const Term_* y = nullptr;
  const Term_* p = nullptr;
  const Term_* in = nullptr;
  std::vector<const Term_*> bools;

 private:
  TermManager& m_;
  int serial_ = 0;
};

// The value of a region term (Boolean and linear structure over the
// parameters) under a valuation; a term it cannot read fails the test.
inline QNumber value_of(TermManager& m, const Term_* t, const std::map<const Term_*, QNumber>& val) {
  QNumber q;
  const auto it = val.find(t);
  if (it != val.end()) return it->second;
  const zolt::Symbol* s = t->get_symbol();
  if (t == m.get_true_term()) return QNumber(1);
  if (t == m.get_false_term()) return QNumber(0);
  if (t->get_arity() == 0 && m.is_number(s, &q)) return q;
  auto arg = [&](std::size_t k) { return value_of(m, t->get_child(k), val); };
  auto truth = [](bool b) { return QNumber(b ? 1 : 0); };
  if (s == m.get_not_symbol()) return truth(arg(0) == QNumber(0));
  if (s == m.get_and_symbol() || s == m.get_or_symbol()) {
    const bool is_and = s == m.get_and_symbol();
    bool r = is_and;
    for (std::size_t k = 0; k < t->get_arity(); ++k) {
      const bool v = arg(k) != QNumber(0);
      r = is_and ? r && v : r || v;
    }
    return truth(r);
  }
  if (s == m.get_iff_symbol()) return truth((arg(0) != QNumber(0)) == (arg(1) != QNumber(0)));
  if (m.is_equality(s)) return truth(arg(0) == arg(1));
  if (s == m.get_int_leq_symbol() || s == m.get_rat_leq_symbol()) return truth(arg(0) <= arg(1));
  if (s == m.get_int_plus_symbol() || s == m.get_rat_plus_symbol()) {
    QNumber r(0);
    for (std::size_t k = 0; k < t->get_arity(); ++k) r += arg(k);
    return r;
  }
  if (s == m.get_int_times_symbol() || s == m.get_rat_times_symbol()) {
    QNumber r(1);
    for (std::size_t k = 0; k < t->get_arity(); ++k) r *= arg(k);
    return r;
  }
  if (m.is_term_ite(s)) return arg(0) != QNumber(0) ? arg(1) : arg(2);
  if (m.is_int_modular_congruence(s, &q)) return truth(((arg(0) - arg(1)) / q).is_integer());
  throw std::runtime_error("no value for " + t->to_str());
}

// SMT-LIB text of a region term; variables print as |name|; a term it
// cannot write throws.
inline std::string smt2_of(TermManager& m, const Term_* t) {
  return ic3_test::smt_text(m, t, [](const Term_* v) { return "|" + v->to_str() + "|"; });
}

}  // namespace ic3_param

#endif
