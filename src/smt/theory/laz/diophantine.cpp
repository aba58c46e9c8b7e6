// Diophantine equation systems: the integer equation type, the gcd test,
// elimination with fresh variables, unsat proofs read off the markers,
// substitution into other equations, models, undo and the tableau dump.

#include "smt/theory/laz/diophantine.h"

#include <algorithm>
#include <iostream>
#include <ostream>

namespace zolt::laz {

// ---------------------------------------------------------------------------
// Equations

Equation::Equation(const la::Equation& o) : la::Equation(o) {
  // The same word holds either a constant or a basic variable. Zeroing it when there is no
  // constant keeps the basic variable of o from carrying over.
  if (!has_const()) {
    const_or_basic = 0;
  }
}

void Equation::set_const(const QNumber& k) {
  if (has_const()) {
    *const_ptr() = k;
  } else {
    // The address of a heap number is even, so bit 0 is free to mark the word as a constant.
    const_or_basic = reinterpret_cast<uintptr_t>(new QNumber(k)) | 1u;
  }
}

Equation& Equation::substitute_var(int v, const Equation& e) {
  // The coefficient is read first because the base call removes v. e has -1 at v and so reads as v
  // = rest: putting -v + 4y + 2 into 3v + 2y + 1 gives 14y + 7, where the 7 is 1 + 3 * 2 computed
  // below.
  const QNumber a = get_coefficient(v);
  la::Equation::substitute_var(v, e, nullptr);
  if (!a.is_zero() && e.has_const()) {
    QNumber prod = a * e.get_const();
    if (has_const()) {
      // Kept in place even when it reaches 0.
      *const_ptr() += prod;
    } else {
      set_const(prod);
    }
  }
  return *this;
}

Equation& Equation::comb_with(const Equation& e, const QNumber& k) {
  // The result, this + k * e, is built in a copy, so neither operand changes while it is being
  // read.
  Equation copy(e);
  copy.mult(k);
  for (const VarCoeff& vc : coeffs) {
    if (!vc.coeff.is_zero()) {
      copy.add_var(vc.coeff, vc.var);
    }
  }
  if (has_const()) {
    copy.add_const(get_const());
  }
  *this = std::move(copy);
  return *this;
}

Equation& Equation::comb_with(const QNumber& k1, const Equation& e, const QNumber& k2) {
  // This scales the object before e is read, so e must be another object.
  mult(k1);
  return comb_with(e, k2);
}

std::ostream& operator<<(std::ostream& os, const Equation& e) { return os << e.to_str(); }

// ---------------------------------------------------------------------------
// The system

bool DiophantineSystem::HeapElem::operator<(const HeapElem& o) const {
  // The comparison is reversed because the standard heap keeps its largest element on top: the top
  // is the smallest absolute coefficient, then the smallest variable, then the smallest equation
  // id.
  const QNumber a = abs(coeff);
  const QNumber b = abs(o.coeff);
  if (a != b) {
    return a > b;
  }
  if (var != o.var) {
    return var > o.var;
  }
  return eq_id > o.eq_id;
}

DiophantineSystem::DiophantineSystem(FreshVarProvider* p, bool inc)
    : provider(p), incremental(inc), dump_out(&std::cout) {}

bool DiophantineSystem::infeasible(const Equation& e) {
  // An integer solution needs the gcd of the coefficients to divide the constant: 6x + 4y + 3 = 0
  // has gcd 2 and 3/2 is not integral, so it fails. Negative variables are markers and do not
  // count.
  QNumber g(0);
  for (const auto& vc : e) {
    if (vc.var >= 0 && !vc.coeff.is_zero()) {
      g = g.is_zero() ? abs(vc.coeff) : gcd(g, vc.coeff);
    }
  }
  if (!e.has_const()) {
    return false;
  }
  if (g.is_zero()) {
    return !e.get_const().is_zero();
  }
  return !(e.get_const() / g).is_integer();
}

bool DiophantineSystem::add_equation(int id, const Equation& eq) {
  Equation& e = equations[id];
  if (incremental) {
    do_apply_substitution(eq, &e);
  } else {
    e = eq;
  }
  // The marker -id starts at 1 and goes through the same arithmetic as the rest of the equation,
  // so it later tells how much of this equation another one contains. Ids must be positive to keep
  // markers apart from real variables.
  e.add_var(QNumber(1), -id);
  if (incremental) {
    last_added = equations_stack.size();
    equations_stack.push_back(id);
    // The negative entry separates the fresh variables of this equation from those of earlier
    // ones; pop_equation stops at it.
    fresh_vars.push_back(-id);
  }
  sat = !infeasible(e);
  if (!sat) {
    conflict_eq = e;
    return false;
  }
  if (!incremental) {
    return true;
  }
  push_var(e, id);
  sat = do_check();
  return sat;
}

bool DiophantineSystem::check() {
  if (!incremental) {
    init_var_queue();
  } else if (var_queue.empty()) {
    return true;
  }
  sat = do_check();
  return sat;
}

bool DiophantineSystem::do_check() {
  bool failed = false;
  while (!var_queue.empty()) {
    if (termination_test) {
      (*termination_test)();
    }
    std::pop_heap(var_queue.begin(), var_queue.end());
    const int v = var_queue.back().var;
    const int i = var_queue.back().eq_id;
    var_queue.pop_back();
    // Stale entries are dropped here rather than removed eagerly.
    if (substituted_vars.count(v) || substituted_eqs.count(i)) {
      continue;
    }
    auto it = equations.find(i);
    // The queued coefficient may be out of date, so the equation itself is asked; decompose reads
    // the current value again.
    if (it == equations.end() || it->second.get_coefficient(v).is_zero()) {
      continue;
    }
    Equation& e = it->second;
    Equation r;
    const int t = decompose(v, e, r);
    if (t != 0) {
      // The remainder equation is filed under -t, which for a positive t cannot clash with the id
      // of an added equation.
      Equation& stored = equations[-t];
      stored = std::move(r);
      push_var(stored, -t);
      if (incremental) {
        equations_stack.push_back(-t);
      }
    }
    if (!substitute(v, i, e)) {
      var_queue.clear();
      failed = true;
    }
  }
  sat = !failed;
  return sat;
}

int DiophantineSystem::decompose(int v, Equation& e, Equation& r) {
  const QNumber a = e.get_coefficient(v);
  // With -1 the equation is already solved for v. A coefficient of 1 passes through the loop
  // below, which just negates the equation and leaves no remainder.
  if (a == -1L) {
    return 0;
  }
  const QNumber c = a.neg();
  // b / c = q + f with q the integer part (truncated toward zero in both
  // number forms) and |f| < 1: c * f = b - c * q stays integral, so the
  // new equation keeps integer coefficients below |c| whatever the sign.
  for (auto& vc : e.entries()) {
    if (vc.coeff.is_zero()) {
      continue;
    }
    if (vc.var == v) {
      vc.coeff = QNumber(-1);
      continue;
    }
    QNumber f = vc.coeff / c;
    QNumber q = f.self_decompose();
    vc.coeff = q;
    if (!f.is_zero()) {
      r.add_var(f, vc.var);
    }
  }
  if (e.has_const()) {
    QNumber k = e.get_const() / c;
    e.remove_const();
    QNumber q = k.self_decompose();
    if (!q.is_zero()) {
      e.set_const(q);
    }
    if (!k.is_zero()) {
      r.set_const(k);
    }
  }
  if (r.empty()) {
    return 0;
  }
  // If the equation passed the gcd test, no constant is left in r here: c divides the coefficient
  // of each real variable and hence the constant too. Markers may become fractional, as in 2v + 4y
  // with marker 1, which turns into -v - 2y with marker -1/2.
  const bool only_markers = std::all_of(r.begin(), r.end(), [](const auto& vc) { return vc.var < 0; });
  if (only_markers) {
    // No integer remainder: the markers go back whole, so that they
    // still tell how much of each added equation this one holds.
    for (const auto& vc : r) {
      e.add_var(vc.coeff, vc.var);
    }
    return 0;
  }
  const int t = provider->new_var();
  fresh_vars.push_back(t);
  if (t > 0) {
    artificial_vars.insert(t);
  }
  // Take 3v + 7y + 5 = 0, so c = -3. e becomes -v - 2y + t - 1, and r, multiplied by c, becomes y
  // + 3t + 2. Putting v = -2y + t - 1 back into the original gives exactly r, and the smallest
  // coefficient has shrunk.
  e.add_var(QNumber(1), t);
  r.add_var(QNumber(-1), t);
  r.mult(c);
  return t;
}

bool DiophantineSystem::substitute(int v, int i, const Equation& e) {
  // Registering first makes the loop skip equation i itself. Equations solved earlier are skipped
  // as well and may still mention v, which is why rewrite repeats until nothing is left to
  // replace.
  substituted_vars[v] = i;
  substituted_eqs[i] = v;
  for (auto& entry : equations) {
    if (substituted_eqs.count(entry.first)) {
      continue;
    }
    Equation& f = entry.second;
    if (f.get_coefficient(v).is_zero()) {
      continue;
    }
    f.substitute_var(v, e);
    if (infeasible(f)) {
      conflict_eq = f;
      return false;
    }
    // The smallest coefficient may have changed, so a new entry is queued; the old one is filtered
    // out in do_check.
    push_var(f, entry.first);
  }
  return true;
}

void DiophantineSystem::push_var(const Equation& e, int id) {
  const la::Equation::VarCoeff* best = nullptr;
  for (const auto& vc : e) {
    if (vc.var >= 0 && !vc.coeff.is_zero() && (!best || abs(vc.coeff) < abs(best->coeff))) {
      best = &vc;
    }
  }
  if (best) {
    var_queue.push_back(HeapElem{best->coeff, best->var, id});
    std::push_heap(var_queue.begin(), var_queue.end());
  }
}

void DiophantineSystem::init_var_queue() {
  var_queue.clear();
  for (const auto& entry : equations) {
    const la::Equation::VarCoeff* best = nullptr;
    for (const auto& vc : entry.second) {
      if (vc.var >= 0 && !vc.coeff.is_zero() && (!best || abs(vc.coeff) < abs(best->coeff))) {
        best = &vc;
      }
    }
    if (best) {
      var_queue.push_back(HeapElem{best->coeff, best->var, entry.first});
    }
  }
  // Building the heap once at the end is cheaper than pushing one by one. Equations already solved
  // are queued too and dropped as stale.
  std::make_heap(var_queue.begin(), var_queue.end());
}

int DiophantineSystem::pop_equation() {
  if (equations_stack.empty() || last_added >= equations_stack.size()) {
    return 0;
  }
  // With stack 1, 2, -7 and fresh_vars -1, -2, 7, this drops equation -7, frees variable 7, stops
  // at -2, drops equation 2 and returns 2. After a successful check earlier equations need no
  // repair: they are solved or have no variable left, and substitute changes neither kind.
  const int n = equations_stack[last_added];
  auto forget = [this](int id) {
    equations.erase(id);
    auto s = substituted_eqs.find(id);
    if (s != substituted_eqs.end()) {
      substituted_vars.erase(s->second);
      substituted_eqs.erase(id);
    }
  };
  while (equations_stack.back() != n) {
    forget(equations_stack.back());
    equations_stack.pop_back();
  }
  while (!fresh_vars.empty()) {
    const int t = fresh_vars.back();
    fresh_vars.pop_back();
    if (t <= 0) {
      break;
    }
    artificial_vars.erase(t);
    provider->free_var(t);
  }
  forget(n);
  equations_stack.pop_back();
  last_added = 0;
  for (std::size_t i = equations_stack.size(); i > 0; --i) {
    // Negative ids are remainder equations, so the nearest positive one below is the previous
    // added equation.
    if (equations_stack[i - 1] > 0) {
      last_added = i - 1;
      break;
    }
  }
  return n;
}

int DiophantineSystem::get_last_added_equation() const {
  return last_added < equations_stack.size() ? equations_stack[last_added] : 0;
}

void DiophantineSystem::reset() {
  // model and model_artificial_vars are left alone, so the values of the last build_model stay
  // readable.
  sat = true;
  conflict_eq = Equation();
  equations.clear();
  var_queue.clear();
  substituted_vars.clear();
  substituted_eqs.clear();
  for (std::size_t i = fresh_vars.size(); i > 0; --i) {
    if (fresh_vars[i - 1] > 0) {
      provider->free_var(fresh_vars[i - 1]);
    }
  }
  fresh_vars.clear();
  artificial_vars.clear();
  // An incremental system starts over from no equation: a pop must not
  // find the ones it held.
  equations_stack.clear();
  last_added = 0;
}

bool DiophantineSystem::holds_fresh_var_from(int n) const {
  return std::any_of(fresh_vars.begin(), fresh_vars.end(), [n](int t) { return t >= n && t > 0; });
}

bool DiophantineSystem::is_artificial_var(int var, bool at_model) const {
  if (var <= 0) {
    return false;
  }
  return at_model ? model_artificial_vars.count(var) != 0 : artificial_vars.count(var) != 0;
}

const Equation* DiophantineSystem::get_equation(int id) const {
  auto it = equations.find(id);
  return it != equations.end() ? &it->second : nullptr;
}

// ---------------------------------------------------------------------------
// Proofs, substitution and models

void DiophantineSystem::get_unsat_proof(std::vector<int>* ids, std::vector<QNumber>* coeffs) const {
  // A coefficient 2 at marker -4 yields id 4 with 2. Entries are appended, so the caller supplies
  // empty vectors.
  for (const auto& vc : conflict_eq) {
    if (vc.var < 0 && !vc.coeff.is_zero()) {
      ids->push_back(-vc.var);
      if (coeffs) {
        coeffs->push_back(vc.coeff);
      }
    }
  }
}

bool DiophantineSystem::rewrite(Equation& e, const hsh::HashMap<int, int>& subst, hsh::HashMap<int, Equation>& eqs) {
  bool changed = false;
  for (;;) {
    int var = 0;
    int eq = 0;
    for (const auto& vc : e) {
      if (vc.coeff.is_zero()) {
        continue;
      }
      auto s = subst.find(vc.var);
      if (s != subst.end()) {
        var = vc.var;
        eq = s->second;
        break;
      }
    }
    // 0 means nothing was found, so it cannot serve as a variable index. The scan restarts after
    // each step because substitute_var changes the entries being walked.
    if (var == 0) {
      return changed;
    }
    e.substitute_var(var, eqs.find(eq)->second);
    changed = true;
  }
}

bool DiophantineSystem::do_apply_substitution(const Equation& eq, Equation* out) {
  *out = eq;
  // Markers of the equations used stay in the result, so an equation added later also accounts for
  // the earlier ones it was rewritten with.
  return rewrite(*out, substituted_vars, equations);
}

bool DiophantineSystem::apply_substitution(const Equation& eq, Equation* out, std::vector<int>* ids, QNumber* g_out,
                                           std::vector<QNumber>* coeffs) {
  Equation e(eq);
  const bool changed = rewrite(e, substituted_vars, equations);
  ids->clear();
  QNumber g(0);
  for (const auto& vc : e) {
    if (vc.coeff.is_zero()) {
      continue;
    }
    if (vc.var < 0) {
      ids->push_back(-vc.var);
      if (coeffs) {
        coeffs->push_back(vc.coeff);
      }
    } else {
      g = gcd(g, vc.coeff);
      out->add_var(vc.coeff, vc.var);
    }
  }
  if (g_out) {
    *g_out = g;
  }
  if (e.has_const()) {
    out->add_const(e.get_const());
  }
  // The real coefficients become coprime: 4x + 6y + 3 turns into 2x + 3y + 3/2 with g = 2. All of
  // out is scaled, so it must come in empty; the marker coefficients in coeffs stay unscaled.
  if (!g.is_zero()) {
    out->mult(g.inv());
  }
  return changed;
}

void DiophantineSystem::build_model() {
  model.clear();
  for (const auto& entry : substituted_vars) {
    // The equations are copied, so a later pop or reset does not disturb the model.
    model[entry.first] = equations.find(entry.second)->second;
  }
  model_artificial_vars = artificial_vars;
}

bool DiophantineSystem::rewrite_model(Equation& e, hsh::HashMap<int, Equation>& m) {
  bool changed = false;
  for (;;) {
    int var = 0;
    for (const auto& vc : e) {
      if (!vc.coeff.is_zero() && m.count(vc.var)) {
        var = vc.var;
        break;
      }
    }
    if (var == 0) {
      return changed;
    }
    e.substitute_var(var, m.find(var)->second);
    changed = true;
  }
}

bool DiophantineSystem::get_model_value(int var, Equation* out) {
  auto it = model.find(var);
  if (it == model.end()) {
    return false;
  }
  Equation e(it->second);
  // The stored equation has -1 at var; adding 1 cancels it and leaves the value, so -v + 4y + 2
  // gives 4y + 2. This must come before rewrite_model, which would otherwise find var in its own
  // equation.
  e.add_var(QNumber(1), var);
  rewrite_model(e, model);
  for (const auto& vc : e) {
    if (vc.var >= 0 && !vc.coeff.is_zero()) {
      out->add_var(vc.coeff, vc.var);
    }
  }
  if (e.has_const()) {
    out->add_const(e.get_const());
  }
  return true;
}

bool DiophantineSystem::apply_model(la::Equation& eq) {
  Equation e(eq);
  const bool changed = rewrite_model(e, model);
  la::Equation res;
  for (const auto& vc : e) {
    if (vc.var >= 0 && !vc.coeff.is_zero()) {
      res.add_var(vc.coeff, vc.var);
    }
  }
  if (e.has_const()) {
    res.add_const(e.get_const());
  }
  // eq is replaced even when nothing was substituted, and the new equation carries no markers,
  // zero entries or basic variable.
  eq = std::move(res);
  return changed;
}

// ---------------------------------------------------------------------------
// Dump

void DiophantineSystem::dump_tableau(std::ostream& os) {
  os << "BEGIN DIOPHANTINE TABLEAU\n";
  os << "equations:\n";
  for (const auto& entry : equations) {
    os << entry.first << " : " << entry.second.to_str() << "\n";
  }
  os << "\nsubstituted_vars:\n";
  for (const auto& entry : substituted_vars) {
    os << entry.first << " : " << entry.second << "\n";
  }
  os << "\nsubstituted_eqs:\n";
  for (const auto& entry : substituted_eqs) {
    os << entry.first << " : " << entry.second << "\n";
  }
  os << "\nvar_queue:\n";
  // Entries appear in heap order, so the first is the next candidate but the rest are not sorted.
  for (const auto& h : var_queue) {
    os << "var: " << h.var << ", coeff: " << h.coeff << ", eq_id: " << h.eq_id << "\n";
  }
  os << "\nequations_stack:\n";
  for (int id : equations_stack) {
    os << id << "\n";
  }
  os << "END DIOPHANTINE TABLEAU\n";
  os.flush();
}

void DiophantineSystem::dump_tableau() { dump_tableau(*dump_out); }

}  // namespace zolt::laz
