// Random QF_AX problems (store chains, swaps, constant arrays, disequal
// arrays, arrays of arrays, arrays under a function) solved by the CDCL engine with the theory
// manager, the EUF solver and the array front in modes 0, 1 and 2 with lazy
// lemmas both ways; every answer is compared with z3, every model of modes 0
// and 1 is checked by evaluation and handed back to z3 as (dis)equalities, and a table of small
// problems with known answers covers each kind of lemma. The lemmas of mode 1
// are interpolated under random partitions of their symbols, each
// interpolant checked by z3.
#include "smt/itp/classifier.h"
#include "smt/dpll/theory_test_util.h"
#include "smt/theory/clause_problem.h"
#include "smt/theory/euf/smt_oracle.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/theory/arrays/arrinterpolator.h"
#include "smt/theory/arrays/arrsolverinterface.h"
#include "smt/theory/euf/eufsolverinterface.h"

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>

using namespace theory_test;

namespace {

// A lemma handed out by the front: its clause and its kind, by the counter
// that grew.
enum SeenKind { SEEN_NONE, SEEN_WRITE, SEEN_EXT, SEEN_ROW, SEEN_CONST };
struct SeenLemma {
  std::vector<TheoryLit> lits;
  SeenKind kind = SEEN_NONE;
};

// The front with every complete check following an abstract-model request,
// as under model-based theory combination; the theory manager asks for
// abstract models only while it knows interface terms.
class CombinedArr : public zolt::ArrSolverInterface {
 public:
  using ArrSolverInterface::ArrSolverInterface;
  std::vector<SeenLemma>* seen = nullptr;
  bool check(bool approx) override {
    if (!approx) {
      build_abstract_model();
    }
    return ArrSolverInterface::check(approx);
  }
  zolt::TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override {
    const Stats before = get_stats();
    zolt::TheoryLemmaInfo info = ArrSolverInterface::get_lemma(out);
    if (seen) {
      // The counters: write, ext, refinement in mode 1; write,
      // read-over-write, ext, const otherwise.
      static const SeenKind lod[] = {SEEN_WRITE, SEEN_EXT, SEEN_ROW};
      static const SeenKind axioms[] = {SEEN_WRITE, SEEN_ROW, SEEN_EXT, SEEN_CONST};
      const Stats after = get_stats();
      SeenLemma l{out, SEEN_NONE};
      for (std::size_t k = 0; k < after.size(); ++k) {
        if (after[k].second != before[k].second) {
          l.kind = get_lod_solver() ? lod[k] : axioms[k];
        }
      }
      seen->push_back(l);
    }
    return info;
  }
};

struct AxProblem {
  bool nested = false;
  std::vector<const Term_*> atoms;
  smt_oracle::TermClauses clauses;
};

AxProblem random_ax_problem(Terms& t, std::mt19937& rng) {
  AxProblem p;
  TermManager& m = t.m;
  const Type* A = m.get_array_type(t.U, t.U);
  const Type* AA = m.get_array_type(t.U, A);
  std::vector<const Term_*> idx, elem, arrs;
  for (int k = 0; k < 3; ++k) {
    if (k < 2) {
      elem.push_back(t.cnst(std::string("e").append(std::to_string(k)).c_str(), t.U));
    }
    idx.push_back(t.cnst(std::string("i").append(std::to_string(k)).c_str(), t.U));
  }
  const int narr = 2 + static_cast<int>(rng() % 2);
  for (int k = 0; k < narr; ++k) {
    arrs.push_back(t.cnst(std::string("a").append(std::to_string(k)).c_str(), A));
  }
  if (rng() % 3 == 0) {
    arrs.push_back(m.make_array_const(A, elem[rng() % elem.size()]));
  }
  auto pick = [&](const std::vector<const Term_*>& v) { return v[rng() % v.size()]; };
  // A read of a constant array is its value, as the term simplifier of the
  // solver's input makes it.
  auto rd = [&](const Term_* a, const Term_* i) {
    return m.get_tag(a->get_symbol()) == zolt::SymbolTag::ARRAY_CONST ? a->get_child(0) : m.make_array_read(a, i);
  };
  // Store chains and swaps.
  const int nw = 2 + static_cast<int>(rng() % 4);
  for (int k = 0; k < nw; ++k) {
    const Term_* base = pick(arrs);
    if (rng() % 4 == 0) {
      const Term_* x = pick(idx);
      const Term_* y = pick(idx);
      base = m.make_array_write(m.make_array_write(base, x, rd(base, y)), y, rd(base, x));
    } else {
      const auto draw1 = pick(idx);
      const auto draw2 = pick(elem);
      base = m.make_array_write(base, draw1, draw2);
    }
    arrs.push_back(base);
  }
  // An array of arrays now and then.
  if (rng() % 4 == 0) {
    p.nested = true;
    const Term_* big = t.cnst("aa", AA);
    const auto draw3 = pick(idx);
    const auto draw4 = pick(arrs);
    const Term_* w = m.make_array_write(big, draw3, draw4);
    arrs.push_back(m.make_array_read(w, pick(idx)));
    arrs.push_back(m.make_array_read(big, pick(idx)));
  }
  std::vector<const Term_*> reads;
  const int nr = 3 + static_cast<int>(rng() % 5);
  for (int k = 0; k < nr; ++k) {
    const Term_* array = pick(arrs);  // drawn before the index
    reads.push_back(rd(array, pick(idx)));
  }
  // Arrays as arguments of an uninterpreted function, read like elements.
  if (rng() % 3 == 0) {
    const zolt::Symbol* g = m.make_symbol("g", t.fn({A}, t.U));
    for (int k = 0; k < 2; ++k) {
      reads.push_back(m.make_term(g, {pick(arrs)}));
    }
  }
  auto random_atom = [&]() -> const Term_* {
    for (;;) {
      const unsigned k = rng() % 10;
      // The left side is drawn before the right one.
      const Term_* lhs = k < 5 ? pick(reads) : k < 7 ? pick(idx) : pick(arrs);
      const Term_* a = k < 3   ? m.make_equal(lhs, pick(reads))
                       : k < 5 ? m.make_equal(lhs, pick(elem))
                       : k < 7 ? m.make_equal(lhs, pick(idx))
                               : m.make_equal(lhs, pick(arrs));
      if (a != m.get_true_term() && a != m.get_false_term()) {
        return a;
      }
    }
  };
  const int nclauses = 4 + static_cast<int>(rng() % 8);
  for (int k = 0; k < nclauses; ++k) {
    std::vector<std::pair<const Term_*, bool>> c;
    const int len = 1 + static_cast<int>(rng() % 4 == 3);
    for (int l = 0; l < len; ++l) {
      const Term_* a = random_atom();
      if (std::find(p.atoms.begin(), p.atoms.end(), a) == p.atoms.end()) {
        p.atoms.push_back(a);
      }
      c.push_back({a, rng() % 3 != 0});
    }
    p.clauses.push_back(c);
  }
  return p;
}

const Term_* ax_formula(TermManager& m, const AxProblem& p) { return smt_oracle::clause_formula(m, p.clauses); }

// The EUF model built whenever the engine reports a satisfying assignment.
class ModelledEufForArrays : public zolt::EufSolverInterface {
 public:
  using EufSolverInterface::build_model;
  using EufSolverInterface::EufSolverInterface;
  void build_model() override { build_model(zolt::hsh::HashSet<const Term_*>()); }
};

// Index and element values from the EUF model; arrays default to a constant
// array of an element no EUF value equals. For lemmas on demand every
// complete check has a model pending, built from the EUF solver, and a value
// is a constant of its own per EUF class, never a term of the problem (a
// term that is its own value would be evaluated through its arguments).
struct EufModelComputer : zolt::arr::ModelComputer {
  ModelledEufForArrays* euf = nullptr;
  TermManager* mgr = nullptr;
  const Term_* base = nullptr;
  bool pending = false;
  std::map<const Term_*, const Term_*> value_constants;
  bool compute() override {
    if (pending) {
      euf->build_model();
    }
    return pending;
  }
  const Term_* operator()(const Term_* t) override {
    const Term_* v = euf->get_model_value(t);
    if (!pending || !v) {
      return v;
    }
    if (zolt::arr::is_array_sort(mgr, zolt::arr::sort_of(t))) {
      return nullptr;
    }
    auto it = value_constants.find(v);
    if (it == value_constants.end()) {
      const std::string name = std::string("value!").append(std::to_string(value_constants.size()));
      const zolt::Symbol* s = mgr->make_symbol(name, zolt::arr::sort_of(t));
      it = value_constants.insert({v, mgr->make_constant(s)}).first;
    }
    return it->second;
  }
  void notify(const Term_*) override {}
  int get_hint(const Term_*) override { return -1; }
  const Term_* get_base_array_value(const Type*) override { return base; }
};

// The value at index value iv of an array value: writes over a constant array.
const Term_* eval_at(TermManager& m, const Term_* value, const Term_* iv) {
  while (m.get_tag(value->get_symbol()) == zolt::SymbolTag::ARRAY_WRITE) {
    if (value->get_child(1) == iv) {
      return value->get_child(2);
    }
    value = value->get_child(0);
  }
  return value->get_child(0);
}

// Solves the problem with the engine, the theory manager and the front; on
// sat with models on, checks the array model by evaluating every read,
// write, constant array and array equality of the problem.
bool solve_ax(Terms& t, zolt::Configuration& cfg, const AxProblem& p, int round = -1,
              std::vector<smt_oracle::Lit>* model = nullptr, std::vector<SeenLemma>* seen = nullptr) {
  zolt::DpllSolver engine(&cfg.dpll, &t.m);
  engine.set_proof_logging(cfg.proof_generation);
  EufModelComputer mc;
  mc.pending = cfg.theory.arr.mode == 1;
  mc.mgr = &t.m;
  CombinedArr* arr = nullptr;
  auto factory = [&](int index, zolt::Configuration::Theory* c, TermManager* m, zolt::DpllSolver* d,
                     const std::vector<zolt::TheorySolver*>& made) -> zolt::TheorySolverSlot {
    if (index == zolt::TheoryManager::EUF) {
      auto* e = new ModelledEufForArrays(&c->euf, m);
      mc.euf = e;
      return {e, true};
    }
    if (index == zolt::TheoryManager::ARR) {
      arr = new CombinedArr(&c->arr, m, made[0]);
      arr->seen = seen;
      return {arr, true};
    }
    return zolt::default_theory_solver_factory(index, c, m, d, made);
  };
  zolt::TheoryManager tm(&cfg.theory, &t.m, &engine, factory);
  engine.set_theory_manager(&tm);
  TermManager& m = t.m;
  mc.base = m.make_array_const(m.get_array_type(t.U, t.U), t.cnst("default_elem", t.U));
  arr->set_model_computer(&mc);

  const std::map<const Term_*, int> var = smt_oracle::load_clauses(engine, p.atoms, p.clauses);
  const bool sat = engine.solve();
  if (!sat || !cfg.model_generation) {
    return sat;
  }
  // Every subterm of the problem with a value.
  std::set<const Term_*> terms;
  std::vector<const Term_*> stack(p.atoms.begin(), p.atoms.end());
  while (!stack.empty()) {
    const Term_* x = stack.back();
    stack.pop_back();
    if (terms.insert(x).second) {
      stack.insert(stack.end(), x->begin(), x->end());
    }
  }
  auto is_arr = [&](const Term_* x) { return zolt::arr::is_array_sort(&m, zolt::arr::sort_of(x)); };
  auto val = [&](const Term_* x) { return is_arr(x) ? arr->get_model_value(x) : mc(x); };
  std::vector<const Term_*> index_values{t.cnst("other_index", t.U)};
  for (const Term_* x : terms) {
    if (x->get_symbol()->get_output_type() == t.U && val(x)) {
      index_values.push_back(val(x));
    }
  }
  // A constant base array holds its element term: compare its value.
  auto at = [&](const Term_* va, const Term_* iv) {
    const Term_* e = eval_at(m, va, iv);
    const Term_* v = mc(e);
    return v ? v : e;
  };
  // Equal at every index value of the problem and of the two write chains
  // (a chain may write at an index the solver made, such as a witness).
  auto same_array = [&](const Term_* va, const Term_* vb) {
    std::vector<const Term_*> ivs = index_values;
    for (const Term_* v : {va, vb}) {
      for (; m.get_tag(v->get_symbol()) == zolt::SymbolTag::ARRAY_WRITE; v = v->get_child(0)) {
        ivs.push_back(v->get_child(1));
      }
    }
    for (const Term_* iv : ivs) {
      if (at(va, iv) != at(vb, iv)) {
        return false;
      }
    }
    return true;
  };
  for (const Term_* x : terms) {
    const zolt::SymbolTag::tag tag = m.get_tag(x->get_symbol());
    if (tag == zolt::SymbolTag::ARRAY_READ) {
      EXPECT_EQ(at(val(x->get_child(0)), val(x->get_child(1))), val(x)) << x->to_str() << " round " << round;
    } else if (tag == zolt::SymbolTag::ARRAY_WRITE) {
      for (const Term_* iv : index_values) {
        const Term_* want = iv == val(x->get_child(1)) ? val(x->get_child(2)) : at(val(x->get_child(0)), iv);
        EXPECT_EQ(at(val(x), iv), want) << x->to_str() << " round " << round;
      }
    } else if (tag == zolt::SymbolTag::ARRAY_CONST) {
      EXPECT_TRUE(same_array(val(x), m.make_array_const(zolt::arr::sort_of(x), val(x->get_child(0)))))
          << x->to_str() << " round " << round;
    } else if (m.is_equality(x->get_symbol()) && is_arr(x->get_child(0))) {
      const bool truth = engine.get_model_value(var.at(x)) == zolt::l_True;
      EXPECT_EQ(same_array(val(x->get_child(0)), val(x->get_child(1))), truth) << x->to_str() << " round " << round;
    }
  }
  // The model as (dis)equalities between the problem's terms, for the
  // oracle.
  if (model) {
    std::vector<const Term_*> valued;
    for (const Term_* x : terms) {
      if (x->get_symbol()->get_output_type() != m.get_bool_type() && val(x)) {
        valued.push_back(x);
      }
    }
    for (std::size_t k = 0; k < valued.size(); ++k) {
      for (std::size_t l = k + 1; l < valued.size(); ++l) {
        const Term_* x = valued[k];
        const Term_* y = valued[l];
        if (zolt::arr::sort_of(x) != zolt::arr::sort_of(y)) {
          continue;
        }
        const Term_* e = m.make_equal(x, y);
        if (e == m.get_true_term() || e == m.get_false_term()) {
          continue;
        }
        model->push_back({e, is_arr(x) ? same_array(val(x), val(y)) : val(x) == val(y)});
      }
    }
  }
  return sat;
}

TEST(ArrQfAxOracle, HandMadeProblems) {
  Terms t;
  TermManager& m = t.m;
  const Type* A = m.get_array_type(t.U, t.U);
  const Term_* a = t.cnst("a", A);
  const Term_* b = t.cnst("b", A);
  const Term_* i = t.cnst("i", t.U);
  const Term_* j = t.cnst("j", t.U);
  const Term_* e = t.cnst("e", t.U);
  const Term_* w = m.make_array_write(a, i, e);
  const zolt::Symbol* g = m.make_symbol("g", t.fn({A}, t.U));
  auto eq = [&](const Term_* x, const Term_* y) { return m.make_equal(x, y); };
  struct Case {
    std::vector<std::pair<const Term_*, bool>> units;
    bool sat;
  };
  const Case cases[] = {
      // read over write at another index
      {{{eq(m.make_array_read(w, j), m.make_array_read(a, j)), false}, {eq(i, j), false}}, false},
      {{{eq(m.make_array_read(w, j), m.make_array_read(a, j)), false}}, true},
      // a store that changes nothing keeps the array
      {{{eq(m.make_array_read(a, i), e), true}, {eq(w, a), false}}, false},
      {{{eq(w, a), false}}, true},
      // a read taken on a constant array as is
      {{{eq(m.make_array_read(m.make_array_const(A, e), i), e), false}}, false},
      // extensionality between two writes of one value at one index
      {{{eq(m.make_array_write(b, i, e), w), false}, {eq(a, b), true}}, false},
      // arrays under a function: a store of a read value leaves the array
      {{{eq(m.make_term(g, {m.make_array_write(a, i, m.make_array_read(a, i))}), m.make_term(g, {a})), false}}, false},
      {{{eq(m.make_term(g, {w}), m.make_term(g, {a})), false}}, true},
  };
  for (int mode : {0, 1, 2}) {
    for (bool lazy : {false, true}) {
      for (std::size_t k = 0; k < std::size(cases); ++k) {
        zolt::Configuration cfg;
        cfg.theory.arr.mode = mode;
        cfg.theory.arr.lazy_lemmas = lazy;
        AxProblem p;
        for (const auto& u : cases[k].units) {
          p.atoms.push_back(u.first);
          p.clauses.push_back({u});
        }
        EXPECT_EQ(solve_ax(t, cfg, p), cases[k].sat) << "case " << k << " mode " << mode << " lazy " << lazy;
      }
    }
  }
}

TEST(ArrQfAxOracle, RandomProblemsAgreeWithZ3) {
  std::mt19937 rng(104);
  smt_oracle::Oracle oracle;
  std::vector<std::unique_ptr<Terms>> universes;
  std::size_t model_questions = 0;
  int sat = 0, unsat = 0;
  const int rounds = 360;
  for (int round = 0; round < rounds; ++round) {
    universes.push_back(std::make_unique<Terms>());
    Terms& t = *universes.back();
    AxProblem p = random_ax_problem(t, rng);

    zolt::Configuration cfg;
    cfg.theory.arr.mode = round % 3;
    cfg.theory.arr.lazy_lemmas = (round / 3) % 2 == 1;
    cfg.proof_generation = round % 5 == 4;
    // Models of modes 0 and 1, whose read propagation feeds the model
    // builder; arrays of arrays are left to the answers.
    cfg.model_generation = cfg.theory.arr.mode != 2 && !p.nested;
    std::vector<smt_oracle::Lit> model{{ax_formula(t.m, p), true}};
    const bool got = solve_ax(t, cfg, p, round, &model);
    (got ? sat : unsat) += 1;
    oracle.expect(oracle.add(t.m, {{ax_formula(t.m, p), true}}), got, "round " + std::to_string(round));
    if (model.size() > 1) {
      oracle.expect(oracle.add(t.m, model), true, "model of round " + std::to_string(round));
      ++model_questions;
    }
  }
  oracle.check("z3");
  EXPECT_GT(model_questions, 20u);
  EXPECT_GT(sat, 30);
  EXPECT_GT(unsat, 30);
}

}  // namespace

namespace {

// The uninterpreted constants of t.
void ax_constants(TermManager& m, const Term_* t, std::set<const zolt::Symbol*>& out) {
  if (m.is_constant(t->get_symbol())) {
    out.insert(t->get_symbol());
  }
  for (const Term_* c : *t) {
    ax_constants(m, c, out);
  }
}

// The proof object the solver makes for a lemma of the kind.
zolt::proof::Proof* ax_lemma_proof(TermManager& m, const SeenLemma& l) {
  const Term_* atom = zolt::tlit_atom(l.lits[0]);
  if (l.kind == SEEN_WRITE) {
    for (const Term_* x : *atom) {
      if (m.get_tag(x->get_symbol()) == zolt::SymbolTag::ARRAY_READ &&
          m.get_tag(x->get_child(0)->get_symbol()) == zolt::SymbolTag::ARRAY_WRITE &&
          x->get_child(0)->get_child(1) == x->get_child(1)) {
        return new zolt::arr::WriteProof(x->get_child(0), x->get_child(1));
      }
    }
    return nullptr;
  }
  if (l.kind == SEEN_EXT) {
    const Term_* eq = zolt::tlit_atom(l.lits[1]);
    return new zolt::arr::ExtProof(eq->get_child(0), eq->get_child(1), nullptr);
  }
  // A constant-array lemma [not array_eq, value_eq] with both literals.
  if (l.kind == SEEN_CONST) {
    if (l.lits.size() != 2) {
      return nullptr;
    }
    return new zolt::arr::ConstProof(atom, zolt::tlit_atom(l.lits[1]));
  }
  return new zolt::arr::RoWProof(l.lits);
}

}  // namespace

// Every array lemma of random problems (lemmas on demand and axiom
// instantiation in turn), interpolated under random partitions of its
// constants into A-only, B-only and shared ones: the A facts imply the
// interpolant, the interpolant contradicts the B facts (both by z3), and it
// uses shared constants only.
TEST(ArrQfAxOracle, LemmaInterpolantsHoldUnderRandomPartitions) {
  std::mt19937 rng(105);
  smt_oracle::Oracle oracle;
  std::vector<std::unique_ptr<Terms>> universes;
  std::map<std::string, int> outcomes;
  for (int round = 0; round < 90; ++round) {
    universes.push_back(std::make_unique<Terms>());
    Terms& t = *universes.back();
    TermManager& m = t.m;
    AxProblem p = random_ax_problem(t, rng);
    zolt::Configuration cfg;
    cfg.theory.arr.mode = round % 3;
    cfg.theory.arr.lazy_lemmas = (round / 3) % 2 == 1;
    std::vector<SeenLemma> seen;
    solve_ax(t, cfg, p, round, nullptr, &seen);
    std::set<std::vector<TheoryLit>> done;
    zolt::arr::Interpolator interpolator(&m);
    for (const SeenLemma& l : seen) {
      if (l.kind == SEEN_NONE || !done.insert(l.lits).second) {
        continue;
      }
      std::set<const zolt::Symbol*> constants;
      for (TheoryLit x : l.lits) {
        ax_constants(m, zolt::tlit_atom(x), constants);
      }
      for (int part = 0; part < 4; ++part) {
        // 0: A only, 1: B only, 2: shared (twice as likely).
        std::map<const zolt::Symbol*, int> side;
        for (const zolt::Symbol* s : constants) {
          side[s] = std::min<int>(static_cast<int>(rng() % 4), 2);
        }
        zolt::itp::AtomClassifier c_groups(&m);
        zolt::itp::TheoryAtomClassifier c(&c_groups);
        for (TheoryLit x : l.lits) {
          std::set<const zolt::Symbol*> own;
          ax_constants(m, zolt::tlit_atom(x), own);
          bool in_a = true, in_b = true;
          for (const zolt::Symbol* s : own) {
            in_a = in_a && side[s] != 1;
            in_b = in_b && side[s] != 0;
          }
          if (in_a) {
            c.add_A_atom(zolt::tlit_atom(x));
          }
          if (in_b) {
            c.add_B_atom(zolt::tlit_atom(x));
          }
        }
        zolt::proof::Proof* proof = ax_lemma_proof(m, l);
        if (!proof) {
          continue;
        }
        const Term_* itp = nullptr;
        try {
          itp = interpolator.get_interpolant(&c, proof);
        } catch (const zolt::arr::Interpolator::error& e) {
          ++outcomes[e.what()];
        }
        zolt::proof::release(proof);
        if (!itp) {
          continue;
        }
        ++outcomes[itp == m.get_false_term() ? "false" : itp == m.get_true_term() ? "true" : "formula"];
        std::set<const zolt::Symbol*> used;
        ax_constants(m, itp, used);
        for (const zolt::Symbol* s : used) {
          EXPECT_EQ(side[s], 2) << itp->to_str() << " round " << round;
        }
        // The facts are the negated literals, on the sides their
        // atoms were given.
        std::vector<smt_oracle::Lit> a_facts{{itp, false}}, b_facts{{itp, true}};
        for (TheoryLit x : l.lits) {
          const int st = c.classify_atom(zolt::tlit_atom(x));
          const smt_oracle::Lit fact{zolt::tlit_atom(x), zolt::tlit_negated(x)};
          if (c.is_A_colorable(st)) {
            a_facts.push_back(fact);
          }
          if (c.is_B_colorable(st)) {
            b_facts.push_back(fact);
          }
        }
        const std::size_t a_implies = oracle.add(m, a_facts);
        oracle.expect(a_implies, false, "A implies " + itp->to_str());
        oracle.expect(oracle.add(m, b_facts), false, "B refutes " + itp->to_str());
      }
    }
  }
  oracle.check("z3");
  // Every atom of a read-over-write lemma shares its constants with the
  // read equality that concludes it, so under a partition of constants
  // such a lemma hardly ever splits into A-only and B-only atoms without a
  // common or mixed one: most interpolants are constants, the rest is
  // refused (equality substitution is shown by the interpolator's tests).
  EXPECT_GT(outcomes["false"], 0);
  EXPECT_GT(outcomes["true"], 0);
  EXPECT_GT(outcomes["unsupported proof type arr::ExtProof"], 0);
  EXPECT_GT(outcomes["uncolorable Array proof"] + outcomes["uncolored atom found in Array proof"], 0);
}

// Lemmas on demand with the theory manager's own solvers and model
// computer, whose values of uninterpreted sorts are terms of the problem:
// answers against z3.
TEST(ArrQfAxOracle, ModeOneWithTheManagersModelComputer) {
  std::mt19937 rng(1051);
  smt_oracle::Oracle oracle;
  std::vector<std::unique_ptr<Terms>> universes;
  for (int round = 0; round < 120; ++round) {
    universes.push_back(std::make_unique<Terms>());
    Terms& t = *universes.back();
    AxProblem p = random_ax_problem(t, rng);
    zolt::Configuration cfg;
    cfg.theory.arr.mode = 1;
    cfg.theory.arr.lazy_lemmas = round % 2 == 1;
    zolt::DpllSolver engine(&cfg.dpll, &t.m);
    zolt::TheoryManager tm(&cfg.theory, &t.m, &engine, zolt::default_theory_solver_factory);
    engine.set_theory_manager(&tm);
    smt_oracle::load_clauses(engine, p.atoms, p.clauses);
    oracle.expect(oracle.add(t.m, {{ax_formula(t.m, p), true}}), engine.solve(), "round " + std::to_string(round));
  }
  oracle.check("z3");
}
