// Generated abstraction problems over x, y in 0..3, a boolean b and an
// input i: a model, predicates and mirrors, with every formula also
// evaluated here, and a fixture that checks an abstract machine against
// the brute-force image of the concrete one.
#ifndef TELD_TESTS_EXTENSION_CORE_ABSTRACTION_ABSTRACTION_GEN_H
#define TELD_TESTS_EXTENSION_CORE_ABSTRACTION_ABSTRACTION_GEN_H

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "abstraction_fixture.h"
#include "extension/core/abstraction/utils/E2E.h"

namespace {

// A concrete state, input and successor: x, y in 0..3, b and the input i.
struct Point {
  int x, y;
  bool b, i;
  int nx, ny;
  bool nb;
};

// A generated formula, printed in the model language and evaluated here.
struct Gen {
  std::string text;
  std::function<bool(const Point&)> eval;
};

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // An integer term over x and y (their successors when next).
  std::pair<std::string, std::function<int(const Point&)>> term(bool next) {
    const std::string x = next ? "next(x)" : "x";
    const std::string y = next ? "next(y)" : "y";
    switch (pick(4)) {
      case 0:
        return {x, [next](const Point& p) { return next ? p.nx : p.x; }};
      case 1:
        return {y, [next](const Point& p) { return next ? p.ny : p.y; }};
      case 2: {
        const int c = pick(4);
        return {std::to_string(c), [c](const Point&) { return c; }};
      }
      default:
        return {"(" + x + " + " + y + ")", [next](const Point& p) { return next ? p.nx + p.ny : p.x + p.y; }};
    }
  }
  Gen atom(bool with_next, bool with_input) {
    const int kind = pick(with_input ? 4 : 3);
    if (kind == 2) {
      const bool next = with_next && pick(2) == 0;
      return {next ? "next(b)" : "b", [next](const Point& p) { return next ? p.nb : p.b; }};
    }
    if (kind == 3) return {"i", [](const Point& p) { return p.i; }};
    auto l = term(with_next && pick(2) == 0);
    auto r = term(with_next && pick(2) == 0);
    static const char* const ops[] = {"<", "<=", "=", "!="};
    const int op = pick(4);
    auto le = l.second, re = r.second;
    return {"(" + l.first + " " + ops[op] + " " + r.first + ")", [le, re, op](const Point& p) {
              const int a = le(p), b = re(p);
              return op == 0 ? a < b : op == 1 ? a <= b : op == 2 ? a == b : a != b;
            }};
  }
  Gen formula(int depth, bool with_next, bool with_input) {
    if (depth == 0 || pick(3) == 0) return atom(with_next, with_input);
    Gen a = formula(depth - 1, with_next, with_input);
    switch (pick(3)) {
      case 0:
        return {"!" + a.text, [e = a.eval](const Point& p) { return !e(p); }};
      case 1: {
        Gen b = formula(depth - 1, with_next, with_input);
        return {"(" + a.text + " & " + b.text + ")", [e = a.eval, f = b.eval](const Point& p) { return e(p) && f(p); }};
      }
      default: {
        Gen b = formula(depth - 1, with_next, with_input);
        return {"(" + a.text + " | " + b.text + ")", [e = a.eval, f = b.eval](const Point& p) { return e(p) || f(p); }};
      }
    }
  }

 private:
  std::mt19937 rng_;
};

struct Problem {
  Gen init, invar, trans;
  std::vector<Gen> preds;
  bool mirror_b, mirror_i;
  std::string model() const {
    return "MODULE main\nVAR x : 0..3; y : 0..3; b : boolean;\nIVAR i : boolean;\nINIT " + init.text + "\nINVAR " +
           invar.text + "\nTRANS " + trans.text + "\n";
  }
};

Problem generate(unsigned seed) {
  Generator g(seed);
  Problem p;
  p.init = g.formula(2, false, false);
  // A mostly permissive invariant, so that the machines are not empty.
  p.invar = g.pick(2) == 0 ? Gen{"TRUE", [](const Point&) { return true; }} : g.formula(1, false, false);
  p.invar.text = "(" + p.invar.text + " | x = 0)";
  p.invar.eval = [e = p.invar.eval](const Point& q) { return e(q) || q.x == 0; };
  p.trans = g.formula(3, true, true);
  const int count = g.pick(4);
  for (int k = 0; k < count; ++k) p.preds.push_back(g.formula(1, false, false));
  p.mirror_b = g.pick(2) == 0;
  p.mirror_i = g.pick(3) == 0;
  return p;
}

class AbstractionGenTest : public AbstractionTest {
 protected:
  // The abstract cube of a concrete state (and of its successor).
  bdd_handle image(AbstractionMgr_ptr m, const Problem& pb, const std::vector<node_ptr>& avars, const Point& q,
                   bool with_next) {
    std::vector<Lit> lits;
    Point succ{q.nx, q.ny, q.nb, false, 0, 0, false};
    for (size_t k = 0; k < pb.preds.size(); ++k) {
      lits.push_back({avars[k], pb.preds[k].eval(q), false});
      if (with_next) lits.push_back({avars[k], pb.preds[k].eval(succ), true});
    }
    // A predicate "b" is the node of b itself, and the manager answers for
    // the predicate first: the mirrors are named by their copies.
    if (pb.mirror_b) {
      node_ptr ab = E2E_port_node(env, abs_env(m), name("b"));
      lits.push_back({ab, q.b, false});
      if (with_next) lits.push_back({ab, q.nb, true});
    }
    if (pb.mirror_i) lits.push_back({E2E_port_node(env, abs_env(m), name("i")), q.i, false});
    return cube(m, lits);
  }

  // Makes the abstraction; checks every concrete initial state and
  // transition against it; returns the number of violations and, through
  // exact, whether the machine is exactly the image.
  int check(const Problem& pb, AbstractionMgr_ptr m, int method, bool* exact, bdd_handle* init_out,
            bdd_handle* trans_out) {
    return check(pb, m, with_method(method), exact, init_out, trans_out);
  }
  int check(const Problem& pb, AbstractionMgr_ptr m, AbstractionOpts o, bool* exact, bdd_handle* init_out,
            bdd_handle* trans_out) {
    if (!make(m, o)) return -1;
    std::vector<node_ptr> avars;
    for (node_ptr p : pred_nodes) avars.push_back(AbstractionMgr_get_abstract_variable(m, p));
    DDMgr_ptr dd = abs_dd(m);
    BddFsm_ptr fsm = abs_fsm(m);
    bdd_handle ainit = BddFsm_get_init(fsm);
    bdd_handle atrans = BddFsm_get_monolithic_trans_bdd(fsm);
    bdd_handle img_init = bdd_false(dd);
    bdd_handle img_trans = bdd_false(dd);
    int violations = 0;
    ++checked_runs;
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 4; ++y)
        for (int b = 0; b < 2; ++b) {
          Point q{x, y, b != 0, false, 0, 0, false};
          if (!pb.invar.eval(q)) continue;
          if (pb.init.eval(q)) {
            for (int i = 0; i < 2; ++i) {
              q.i = i != 0;
              bdd_handle c = image(m, pb, avars, q, false);
              bdd_handle both = bdd_and(dd, c, ainit);
              if (bdd_is_false(dd, both)) ++violations;
              bdd_free(dd, both);
              ++checked_inits;
              bdd_or_accumulate(dd, &img_init, c);
              bdd_free(dd, c);
            }
          }
          for (int i = 0; i < 2; ++i)
            for (int nx = 0; nx < 4; ++nx)
              for (int ny = 0; ny < 4; ++ny)
                for (int nb = 0; nb < 2; ++nb) {
                  Point t{x, y, b != 0, i != 0, nx, ny, nb != 0};
                  Point succ{nx, ny, nb != 0, false, 0, 0, false};
                  if (!pb.invar.eval(succ) || !pb.trans.eval(t)) continue;
                  bdd_handle c = image(m, pb, avars, t, true);
                  bdd_handle both = bdd_and(dd, c, atrans);
                  if (bdd_is_false(dd, both)) ++violations;
                  bdd_free(dd, both);
                  ++checked_trans;
                  bdd_or_accumulate(dd, &img_trans, c);
                  bdd_free(dd, c);
                }
        }
    // An input mirror is free in the initial states: quantify it out of
    // neither side, as both range over it alike.
    *exact = img_init == ainit && img_trans == atrans;
    *init_out = ainit;
    *trans_out = atrans;
    bdd_free(dd, img_init);
    bdd_free(dd, img_trans);
    return violations;
  }
  // The model of a generated problem (and its BDD machine when asked) and
  // a manager with its predicates and mirrors, the abstract BDD machine
  // its only output.
  AbstractionMgr_ptr problem_manager(const Problem& pb, bool with_bdd) {
    restart();
    model(pb.model());
    if (with_bdd) bdd_machine();
    AbstractionMgr_ptr m = manager();
    pred_nodes.clear();
    for (const Gen& p : pb.preds) pred_nodes.push_back(expr(p.text.c_str()));
    for (node_ptr p : pred_nodes) AbstractionMgr_add_predicate(m, p);
    if (pb.mirror_b) AbstractionMgr_add_mirror(m, name("b"));
    if (pb.mirror_i) AbstractionMgr_add_mirror(m, name("i"));
    AbstractionMgr_set_output_mask(m, 1);
    return m;
  }
  std::vector<node_ptr> pred_nodes;                             // the predicates as added, in order
  long checked_runs = 0, checked_inits = 0, checked_trans = 0;  // what the checks saw
};

}  // namespace

#endif
