// The DAR engine: a local proof solver with a transition group, a forward
// and a backward group queried under three assumptions; a global proof
// solver rebuilt for every bounded query from the initial states; and a
// main solver without proofs for the depth-0 check and the fixpoints.
#include "aig/engines/itp/dar.h"

#include <algorithm>
#include <iostream>

#include "aig/graph/miscutils.h"
#include "aig/engines/itp/tables.h"
#include "kit/Assert.h"

namespace brenlox {

ItpDar::ItpDar(const Options& o, Model* m, unsigned long index)
    : opts(o), model(m), prop_index(index), factory(SatSolverFactory::get(o.solver)), verbosity(o.verb) {
  if (factory == nullptr) throw error("unknown solver `" + opts.solver + "'");
  if (prop_index >= model->properties().size()) throw error("no property " + std::to_string(prop_index));
  setup_solvers();
}

ItpDar::~ItpDar() {
  // The managers go before the solvers they write into, the global pair
  // before the local one.
  glb_itp.reset();
  glb_solver.reset();
  loc_itp.reset();
  unroller.reset();
  main_conv.reset();
  main_solver.reset();
  loc_solver.reset();
}

void ItpDar::set_solver_factory(SatSolverFactory* f) {
  factory = f;
  setup_solvers();
}

void ItpDar::setup_solvers() {
  glb_itp.reset();
  glb_solver.reset();
  loc_itp.reset();
  main_conv.reset();
  loc_solver.reset(factory->new_satsolver(true));
  // The tables name the columns by the nodes of the unroller's manager:
  // they are dropped while those still exist (the next run sets its own).
  fwd_tables.set_columns({});
  bwd_tables.set_columns({});
  base_tables.set_columns({});
  unroller = std::make_unique<ItpUnroll>(model);
  new_main_solver();
  if (!loc_solver) throw error("no proof generation available for solver " + opts.solver);
  // The groups convert timed copies, which live in the unroller's manager.
  loc_itp = std::make_unique<ItpManager>(unroller->aigmgr(), loc_solver.get(), opts.cnf_algo);
  // The local queries refute pairs of elements in one incremental solver,
  // and each refutation reuses the derivations of the last ones.
  loc_itp->keep_proof_labels();
  loc_own.clear();
  loc_conversions = 0;
  loc_learnt = 0;
}

void ItpDar::new_main_solver() {
  main_conv.reset();
  main_solver.reset(factory->new_satsolver(false));
  main_conv = std::make_unique<CnfConv>(unroller->aigmgr(), main_solver.get(), opts.cnf_algo, false);
  // The containment checks assign every gate of every element; only the
  // latches (and inputs) need deciding.
  main_conv->decide_on_variables_only();
  main_conversions = 0;
}

void ItpDar::setup_init_trans() {
  if (init == 0) init = model->init_relation();
  if (trans == 0) trans = model->trans_relation();
  bad = AigManager::aig_not(model->prop_formula(prop_index));
}

int ItpDar::get_counterexample_trace(std::vector<std::vector<unsigned long>>* out) {
  if (cex.empty()) return -2;
  *out = cex;
  return -1;
}

SatLit ItpDar::main_lit(Aig f) {
  const SatLit known = main_conv->lookup(f);
  if (known != satLit_Undef) return known;
  ++main_conversions;
  TimeKeeper t(&clausify_time);
  return main_conv->clausify(f);
}

void ItpDar::renew_main_solver() {
  // Every strengthened element is a new formula, and the versions it
  // replaced stay in the solver: their gates follow from the latches by
  // propagation, so each decision of a query ran through all of them
  // (counter8 after 170 iterations: three quarters of the time in
  // propagation). Once the conversions outnumber the elements a few times
  // over, the solver is made afresh with the elements of the moment; the
  // answers of the containment checks are the same.
  if (main_conversions > kRenewFactor * (fwd.size() + bwd.size())) new_main_solver();
}

SatLit ItpDar::group_lit(ItpManager& itp, Aig f, int group, std::map<std::pair<int, Aig>, SatLit>& own) {
  // Nearly every request is for a literal converted before: it reads no
  // clock (a clock read costs more than the look-up).
  SatLit l = itp.lookup(f, group);
  if (l == satLit_Undef) {
    TimeKeeper t(&clausify_time);
    if (&itp == loc_itp.get()) ++loc_conversions;
    l = itp.clausify(f, group);
  }
  if (itp.getvar(l, nullptr) == 0) return l;
  const auto key = std::make_pair(group, f);
  const auto it = own.find(key);
  if (it != own.end()) return it->second;
  TimeKeeper t(&clausify_time);
  SatSolver& s = &itp == loc_itp.get() ? *loc_solver : *glb_solver;
  const int a = s.new_var();
  s.set_frozen(a, true);
  itp.set_group(a, group);
  itp.add_clause({-a, l}, group);
  own[key] = a;
  return a;
}

unsigned long ItpDar::refutation(SatSolver& s) {
  // A solver that records nothing presents no proof, whose interpolants
  // would all be true: refused rather than trusted.
  const unsigned long p = s.get_unsat_proof();
  if (p == 0) throw error("no proof generation available for solver " + opts.solver);
  return p;
}

std::vector<Aig> ItpDar::interpolants(ItpManager& itp, unsigned long proof, const std::vector<int>& b, int step,
                                      std::vector<Aig>& copies) {
  num_interpolants += int(b.size());
  TimeKeeper t(&itp_time);
  TruthTables& tables = tables_of(step == 0);
  if (tables.enabled()) {
    // Only the cuts' tables are wanted: built in a manager of their own
    // and dropped with it, their gates (millions over a run, most of them
    // new) stay out of the model's manager, whose node store they would
    // fill for good; each cut comes back as its table's circuit there.
    AigManager cut_mgr;
    std::vector<Aig> cuts = itp.interpolant_sequence(proof, b, unroller.get(), &cut_mgr);
    TELD_ASSERT(copies.size() > cuts.size());
    std::vector<Aig> columns;
    for (const Aig c : base_columns) columns.push_back(cut_mgr.aig_var(int(int64_t(AigManager::get_node(c)->left))));
    TruthTables cut_tables;
    cut_tables.set_columns(columns);
    if (cut_tables.keep_tables(cuts)) {
      for (std::size_t m = 0; m < cuts.size(); ++m) {
        // keep_tables above kept every cut's table.
        const bool tabled = cut_tables.table(cuts[m], table_a);
        TELD_ASSERT(tabled);
        (void)tabled;
        copies[m + 1] = tables.build(*unroller->aigmgr(), table_a);
        cuts[m] = base_tables.build(*model->aigmgr(), table_a);
      }
      base_tables.retain({});
      return cuts;
    }
  }
  // Cuts that read more than the columns (or elements over too many
  // variables for tables) are built in the model's manager and swept.
  std::vector<Aig> cuts = itp.interpolant_sequence(proof, b, unroller.get());
  TELD_ASSERT(copies.size() > cuts.size());
  // Swept before they are copied: most of a cut's gates are equal to others.
  sweeper.sweep(*model->aigmgr(), cuts);
  for (std::size_t m = 0; m < cuts.size(); ++m) copies[m + 1] = unroller->unroll(cuts[m], step);
  return cuts;
}

bool ItpDar::tabled_copy(Aig f, int step, Aig* copy) {
  TruthTables& tables = tables_of(step == 0);
  if (!tables.enabled() || !base_tables.table(f, table_a)) return false;
  // Only the table is wanted, not the interpolant's gates.
  base_tables.retain({});
  *copy = tables.build(*unroller->aigmgr(), table_a);
  return true;
}

Aig ItpDar::interpolant(ItpManager& itp, unsigned long proof, const std::vector<int>& b, int step, Aig* copy) {
  ++num_interpolants;
  TimeKeeper t(&itp_time);
  Aig i = itp.interpolant_base(proof, b, unroller.get());
  if (tabled_copy(i, step, copy)) return i;
  sweeper.sweep(*model->aigmgr(), i, &i);
  *copy = unroller->unroll(i, step);
  return i;
}

bool ItpDar::local_query(SatLit f, SatLit b) {
  assumptions[1] = f;
  assumptions[2] = b;
  ++num_sat_checks;
  TimeKeeper t(&solve_time);
  const bool sat = loc_itp->solve(assumptions);
  // A refutation leaves at least one clause, every conflict one more (the
  // solver counts the conflicts of its last solve only).
  loc_learnt += uint64_t(!sat) + loc_solver->get_last_conflicts();
  return sat;
}

int ItpDar::prove() {
  TimeKeeper total(&prove_time);
  if (model->properties()[prop_index].kind != Property::INVAR) return 2;
  setup_init_trans();
  const Aig i0 = unroller->unroll(init, 0);
  {
    const SatLit li = main_lit(i0), lb = main_lit(unroller->unroll(bad, 0));
    assumptions.assign({li, lb});
    ++num_sat_checks;
    bool sat;
    {
      TimeKeeper t(&solve_time);
      sat = main_solver->solve(assumptions);
    }
    if (sat) {
      extract_cex(0);
      status = 0;
      return 0;
    }
  }
  fwd.clear();
  bwd.clear();
  fwd_witnesses.clear();
  bwd_witnesses.clear();
  // The elements speak of the latches (and the bad states of inputs) at
  // steps 0 and 1.
  fixpoint_vars.clear();
  for (int step = 0; step <= 1; ++step) {
    for (const AigList* vars : {&model->statevars(), &model->inputs()}) {
      for (const Aig v : *vars) fixpoint_vars.push_back(unroller->unroll(v, step));
    }
  }
  // Over few variables the elements are kept as the circuits of their
  // truth tables.
  {
    const std::size_t per_step = fixpoint_vars.size() / 2;
    fwd_tables.set_columns(std::vector<Aig>(fixpoint_vars.begin(), fixpoint_vars.begin() + long(per_step)));
    bwd_tables.set_columns(std::vector<Aig>(fixpoint_vars.begin() + long(per_step), fixpoint_vars.end()));
    // The same columns over the model's variables, for the interpolants
    // before they are copied to a step.
    base_columns.clear();
    for (std::size_t v = 0; v < per_step; ++v) base_columns.push_back(unroller->base(fixpoint_vars[v]));
    base_tables.set_columns(base_columns);
    set_images();
  }
  open_local_groups();
  fwd.push_back(i0);
  bwd.push_back(unroller->unroll(bad, 1));
  step_trans = unroller->unroll(trans, 0);
  if (verbosity != 0) std::cout << "0: " << std::flush;
  for (int k = 0;; ++k) {
    reached_depth = k;
    if (!loc_strengthen() && !glb_strengthen()) {
      status = 0;
      break;
    }
    if (on_iteration) on_iteration(k);
    if (search_bound_cb != nullptr) (*search_bound_cb)(k);
    if (fixpoint(true) || fixpoint(false)) {
      status = 1;
      break;
    }
  }
  if (verbosity != 0) std::cout << std::endl;
  return status;
}

bool ItpDar::loc_strengthen() {
  // The local solver keeps every element it was asked about, and the
  // versions a strengthening replaced are still propagated through by
  // each query (counter8: more than half of the run in the refuted
  // queries of the local steps). Before the search for a pair it is made
  // afresh once they outnumber the elements a few times over, as after a
  // global strengthening; the queries answer the same.
  // A proof-logging solver keeps what it learns from the refuted queries
  // for their proofs, and never drops short learnt clauses; once they
  // outnumber its variables they exceed its learnt-clause limit (a share
  // of the problem clauses) for good, and it sorts them before every
  // decision (counter8 with elements of shared gates: a third of the
  // run). It is made afresh then as well.
  if (loc_conversions > kRenewFactor * (fwd.size() + bwd.size()) ||
      loc_learnt > uint64_t(std::max(loc_itp->max_var(), 0)))
    reset_loc();
  const int j = find_strengthen();
  if (j < 0) return false;
  ++num_loc_strengthen;
  iter_ls(j, false);
  return true;
}

int ItpDar::find_strengthen() {
  // The latest pair first: the longer the refuted suffix, the more
  // elements the local steps strengthen.
  assumptions.assign({group_lit(*loc_itp, step_trans, trans_group, loc_own), satLit_Undef, satLit_Undef});
  const int n = int(fwd.size());
  for (int i = 0; i < n; ++i) {
    const int j = n - 1 - i;
    const SatLit f = group_lit(*loc_itp, fwd[std::size_t(j)], fwd_group, loc_own);
    const SatLit b = group_lit(*loc_itp, bwd[std::size_t(i)], bwd_group, loc_own);
    if (!local_query(f, b)) return j;
  }
  return -1;
}

void ItpDar::iter_ls(int j, bool after_global) {
  const int last = int(fwd.size()) - 1;
  assumptions.assign({group_lit(*loc_itp, step_trans, trans_group, loc_own), satLit_Undef, satLit_Undef});
  // Each query is unsatisfiable while the sequences keep their invariants
  // (the element before was just strengthened to miss the backward element
  // one step further); a model would leave the solver's last proof stale.
  auto refuted = [this](SatLit f, SatLit b) {
    if (local_query(f, b)) throw error("internal error: a local query of DAR is satisfiable");
  };
  if (j <= last) {
    std::vector<int> b_list{bwd_group};
    for (int w = j; w <= last; ++w) {
      if (w < last && within_image(fwd[std::size_t(w) + 1], fwd[std::size_t(w)], true)) {
        if (verbosity != 0) std::cout << "+" << std::flush;
        continue;
      }
      if (w != j || after_global) {
        const SatLit f = group_lit(*loc_itp, fwd[std::size_t(w)], fwd_group, loc_own);
        refuted(f, group_lit(*loc_itp, bwd[std::size_t(last - w)], bwd_group, loc_own));
      }
      Aig copy;
      const Aig itp = interpolant(*loc_itp, refutation(*loc_solver), b_list, 0, &copy);
      if (on_local_interpolant) on_local_interpolant(last, w, itp, false);
      tighten(copy, fwd[std::size_t(w)], true);
      if (w == last) {
        fwd.push_back(swept(copy, true));
      } else {
        conjoin(fwd[std::size_t(w) + 1], copy, true);
      }
      if (verbosity != 0) std::cout << "+" << std::flush;
    }
    if (!after_global) {
      b_list.assign(1, fwd_group);
      for (int i = last - j; i <= last; ++i) {
        if (i < last && within_image(bwd[std::size_t(i) + 1], bwd[std::size_t(i)], false)) {
          if (verbosity != 0) std::cout << "-" << std::flush;
          continue;
        }
        const SatLit b = group_lit(*loc_itp, bwd[std::size_t(i)], bwd_group, loc_own);
        refuted(group_lit(*loc_itp, fwd[std::size_t(last - i)], fwd_group, loc_own), b);
        Aig copy;
        const Aig itp = interpolant(*loc_itp, refutation(*loc_solver), b_list, 1, &copy);
        if (on_local_interpolant) on_local_interpolant(last, i, itp, true);
        tighten(copy, bwd[std::size_t(i)], false);
        if (i == last) {
          bwd.push_back(swept(copy, false));
        } else {
          conjoin(bwd[std::size_t(i) + 1], copy, false);
        }
        if (verbosity != 0) std::cout << "-" << std::flush;
      }
    }
  }
  if (verbosity != 0 && int(fwd.size()) > last + 1) std::cout << std::endl << fwd.size() << ": " << std::flush;
}

void ItpDar::reset_loc() {
  loc_itp.reset();
  loc_solver.reset(factory->new_satsolver(true));
  loc_itp = std::make_unique<ItpManager>(unroller->aigmgr(), loc_solver.get(), opts.cnf_algo);
  // The local queries refute pairs of elements in one incremental solver,
  // and each refutation reuses the derivations of the last ones.
  loc_itp->keep_proof_labels();
  loc_own.clear();
  loc_conversions = 0;
  loc_learnt = 0;
  open_local_groups();
}

void ItpDar::open_local_groups() {
  trans_group = loc_itp->new_group();
  // The satisfiable local queries (those of find_strengthen before its
  // pair) assigned every gate of every element converted, and the
  // elements' gates follow from the latches they read. The transition's
  // gates stay decisions: deciding on them too made the rings slower.
  loc_itp->decide_on_variables_only();
  fwd_group = loc_itp->new_group();
  bwd_group = loc_itp->new_group();
}

void ItpDar::reset_glb() {
  glb_itp.reset();
  glb_solver.reset(factory->new_satsolver(true));
  glb_itp = std::make_unique<ItpManager>(unroller->aigmgr(), glb_solver.get(), opts.cnf_algo);
  glb_own.clear();
  glb_groups.clear();
}

bool ItpDar::glb_strengthen() {
  reset_glb();
  ++num_glb_strengthen;
  auto open_asserted = [this](Aig f) {
    const int g = glb_itp->new_group();
    glb_groups.push_back(g);
    TimeKeeper t(&clausify_time);
    glb_itp->assert_lit(glb_itp->clausify(f, g), g);
  };
  auto solve_glb = [this]() {
    ++num_sat_checks;
    TimeKeeper t(&solve_time);
    return glb_itp->solve(assumptions);
  };
  open_asserted(unroller->unroll(init, 0));
  open_asserted(step_trans);
  open_asserted(unroller->unroll(trans, 1));
  assumptions.assign(1, satLit_Undef);
  const int n = int(fwd.size());
  if (n <= 1) {
    // Local strengthening found an initial state with a transition into a
    // bad state; the trace is read from this solver, which must first find
    // that path in its own layout.
    assumptions[0] = group_lit(*glb_itp, unroller->unroll(bad, 1), glb_groups[2], glb_own);
    if (!solve_glb()) throw error("internal error: DAR lost the counterexample of one step");
    extract_cex(n);
    return false;
  }
  for (int i = 2; i <= n; ++i) {
    const Aig target = unroller->base(bwd[std::size_t(n - i)]);
    const int g = glb_itp->new_group();
    glb_groups.push_back(g);
    assumptions[0] = group_lit(*glb_itp, unroller->unroll(target, i), g, glb_own);
    if (solve_glb()) {
      if (i == n) {
        extract_cex(n);
        return false;
      }
      TimeKeeper t(&clausify_time);
      glb_itp->assert_lit(glb_itp->clausify(unroller->unroll(trans, i), g), g);
      continue;
    }
    if (verbosity != 0) std::cout << "[" << i << "]" << std::flush;
    const unsigned long proof = refutation(*glb_solver);
    // Forward: the B side shrinks from the steps t ... i-1 and the target
    // as t grows; backward: the initial states and the steps before i - t.
    std::vector<Aig> v(std::size_t(i) + 1), w(std::size_t(i) + 1);
    // Each direction's i cuts come from one walk over the refutation.
    const std::vector<Aig> fwd_cuts =
        interpolants(*glb_itp, proof, std::vector<int>(glb_groups.rbegin(), glb_groups.rend() - 2), 0, v);
    for (int t = 1; t <= i; ++t) {
      if (on_global_interpolant) on_global_interpolant(i, t, target, fwd_cuts[std::size_t(t) - 1], false);
    }
    for (int t = 1; t <= std::min(i, n - 1); ++t) conjoin(fwd[std::size_t(t)], v[std::size_t(t)], true);
    if (i == n) fwd.push_back(swept(v[std::size_t(n)], true));
    const std::vector<Aig> bwd_cuts =
        interpolants(*glb_itp, proof, std::vector<int>(glb_groups.begin(), glb_groups.end() - 2), 1, w);
    for (int t = 1; t <= i; ++t) {
      if (on_global_interpolant) on_global_interpolant(i, t, target, bwd_cuts[std::size_t(t) - 1], true);
    }
    for (int t = 1; t < i; ++t) {
      const std::size_t at = std::size_t(n - i + t);
      conjoin(bwd[at], w[std::size_t(t)], false);
    }
    bwd.push_back(swept(w[std::size_t(i)], false));
    if (i < n) {
      reset_loc();
      iter_ls(i - 1, true);
    }
    return true;
  }
  // Not reached: the loop ends at i = n with a refutation or a trace.
  return false;
}

void ItpDar::set_images() {
  images.clear();
  fwd_images.clear();
  bwd_images.clear();
  std::vector<Aig> next;
  for (const Aig l : model->statevars()) next.push_back(model->next_value(l));
  images.set(base_tables, next, model->constraint());
  // Only the step's tables are wanted, not those of the model's gates.
  base_tables.retain({});
}

const std::vector<uint64_t>* ItpDar::step_image(Aig from, bool forward) {
  if (!images.enabled()) return nullptr;
  // Most elements are unchanged from one iteration to the next, and each
  // pass asks for the image of nearly all of them.
  std::unordered_map<Aig, std::vector<uint64_t>>& kept = forward ? fwd_images : bwd_images;
  const auto it = kept.find(from);
  if (it != kept.end()) return &it->second;
  TruthTables& tables = tables_of(forward);
  if (!tables.table(from, table_b)) return nullptr;
  std::vector<uint64_t>& image = kept[from];
  if (forward) {
    images.post(table_b, image);
  } else {
    images.pre(table_b, image);
  }
  return &image;
}

void ItpDar::retain_images(std::unordered_map<Aig, std::vector<uint64_t>>& kept, const std::vector<Aig>& s) {
  if (kept.size() <= s.size()) return;
  std::unordered_map<Aig, std::vector<uint64_t>> now;
  for (const Aig e : s) {
    const auto it = kept.find(e);
    if (it != kept.end()) now.emplace(e, std::move(it->second));
  }
  kept = std::move(now);
}

bool ItpDar::within_image(Aig next, Aig from, bool forward) {
  // The step from `from` would conjoin `next` with an interpolant and the
  // image. Forward the image is the strongest interpolant, so when `next`
  // lies within it the step would give `next` again (counter8: 32,639
  // interpolants, nearly all of them so). Backward the image takes every
  // input with a predecessor's latches and may hold more than the step
  // would leave; leaving the step out is still safe: `next` keeps every
  // predecessor, and the next query stays refuted, since the forward
  // element of the query just refuted holds the successors of the next
  // one's and, reading no input (only the first element does), holds each
  // of its latch values with every input, none of which has a transition
  // into `from`.
  TruthTables& tables = tables_of(forward);
  const std::vector<uint64_t>* img = step_image(from, forward);
  if (img == nullptr || !tables.table(next, table_a)) return false;
  TELD_ASSERT(img->size() == table_a.size());
  for (std::size_t w = 0; w < table_a.size(); ++w) {
    if ((table_a[w] & ~(*img)[w]) != 0) return false;
  }
  return true;
}

void ItpDar::tighten(Aig& copy, Aig from, bool forward) {
  // Every set between the image of the element the query started from and
  // the proof's interpolant is an interpolant of that query (the image is
  // the strongest one). The proof's interpolants exclude the other
  // sequence's element and little more: on a wrapping counter of 12 bits
  // the backward elements grew towards the complement of the forward ones,
  // and the sequence closed, by chance, after 151 iterations (the forward
  // one could only after 4,093). The images make either sequence the
  // states reachable (or reaching the bad ones) in so many steps, as far
  // as the proofs' interpolants do not already exclude more.
  TruthTables& tables = tables_of(forward);
  const std::vector<uint64_t>* img = step_image(from, forward);
  if (img == nullptr || !tables.table(copy, table_a)) return;
  copy = tabled_and(tables, *img);
}

bool ItpDar::fixpoint(bool forward) {
  TimeKeeper t(&fixpoint_time);
  ++num_fixpoint_checks;
  const std::vector<Aig>& s = forward ? fwd : bwd;
  SequenceWitnesses& witnesses = forward ? fwd_witnesses : bwd_witnesses;
  if (s.size() == 1) return false;
  // Elements over few variables are compared as truth tables: the same
  // answers, without the main solver.
  TruthTables& tables = tables_of(forward);
  tables.retain(s);
  retain_images(forward ? fwd_images : bwd_images, s);
  std::size_t checks = 0;
  const int within = tables.first_within_earlier(s, &checks);
  if (within >= 0) {
    num_sat_checks += int(checks);
    return within > 0;
  }
  renew_main_solver();
  // The forward elements read the variables of step 0, the backward ones
  // those of step 1, and the two share no gate: the queries of one
  // sequence leave the other's variables undecided, and the definitions
  // over them (whatever values those take later) hold without them.
  TELD_ASSERT(fixpoint_vars.size() % 2 == 0);
  const std::size_t per_step = fixpoint_vars.size() / 2;
  for (std::size_t v = 0; v < fixpoint_vars.size(); ++v) {
    const SatLit l = main_conv->lookup(fixpoint_vars[v]);
    if (l != satLit_Undef) main_solver->set_decision(std::abs(l), (v < per_step) == forward);
  }
  assumptions.assign(1, -main_lit(s[0]));
  for (std::size_t i = 1; i < s.size(); ++i) {
    assumptions.push_back(main_lit(s[i]));
    ++num_sat_checks;
    bool sat = witnesses.holds(*unroller->aigmgr(), i, s);
    if (!sat) {
      TimeKeeper ts(&solve_time);
      sat = main_solver->solve(assumptions);
      if (sat) witnesses.record(i, *main_solver, *main_conv, fixpoint_vars);
    }
    if (!sat) return true;
    assumptions.back() = -assumptions.back();
  }
  return false;
}

Aig ItpDar::swept(Aig f, bool forward) {
  TruthTables& tables = tables_of(forward);
  if (tables.table(f, table_a)) return tables.build(*unroller->aigmgr(), table_a);
  Aig r = f;
  sweeper.sweep(*unroller->aigmgr(), f, &r);
  return r;
}

void ItpDar::conjoin(Aig& element, Aig itp, bool forward) {
  TruthTables& tables = tables_of(forward);
  if (tables.table(element, table_a) && tables.table(itp, table_b)) {
    element = tabled_and(tables, table_b);
    return;
  }
  element = swept(unroller->aigmgr()->aig_and(element, itp), forward);
}

Aig ItpDar::tabled_and(TruthTables& tables, const std::vector<uint64_t>& t) {
  TELD_ASSERT(t.size() == table_a.size());
  for (std::size_t w = 0; w < table_a.size(); ++w) table_a[w] &= t[w];
  return tables.build(*unroller->aigmgr(), table_a);
}

void ItpDar::extract_cex(int k) {
  cex.clear();
  SatSolver& s = k > 0 ? *glb_solver : *main_solver;
  for (int step = 0; step <= k; ++step) {
    cex.emplace_back();
    std::vector<unsigned long>& out = cex.back();
    for (const AigList* vars : {&model->statevars(), &model->inputs()}) {
      const bool latches = vars == &model->statevars();
      for (const Aig v : *vars) {
        const Aig u = unroller->unroll(v, step);
        SatLit l;
        if (k == 0) {
          l = main_conv->lookup(u);
        } else {
          const std::size_t g = step == 0 ? (latches ? 0 : 1) : std::size_t(step) + 1;
          l = glb_itp->lookup(u, glb_groups[g]);
          // A latch that the group's formulas do not read (one with a free
          // initial value, at step 0) has its value in the shared variable
          // that the other groups read.
          if (l == satLit_Undef) l = glb_itp->shared_var(u);
        }
        if (l == satLit_Undef) continue;
        const SatValue val = s.get_model_value(l);
        if (val == SAT_UNDEF) continue;
        out.push_back(val == SAT_FALSE ? AigManager::aig_not(v) : v);
      }
    }
    std::sort(out.begin(), out.end(), aig_lt);
  }
}

bool ItpDar::unsat(AigManager& m, Aig f) {
  std::unique_ptr<SatSolver> s(factory->new_satsolver(false));
  CnfConv conv(&m, s.get(), opts.cnf_algo, false);
  s->add_clause(conv.clausify(f));
  return !s->solve({});
}

bool ItpDar::debug_check_loc_itp(int last, int i, Aig itp, bool backward) {
  AigManager& m = *unroller->aigmgr();
  const Aig t = unroller->unroll(trans, 0);
  if (!backward) {
    const Aig next = unroller->unroll(itp, 1);
    return unsat(m, m.aig_and(m.aig_and(fwd.at(std::size_t(i)), t), AigManager::aig_not(next))) &&
           unsat(m, m.aig_and(next, bwd.at(std::size_t(last - i))));
  }
  const Aig now = unroller->unroll(itp, 0);
  return unsat(m, m.aig_and(m.aig_and(bwd.at(std::size_t(i)), t), AigManager::aig_not(now))) &&
         unsat(m, m.aig_and(now, fwd.at(std::size_t(last - i))));
}

bool ItpDar::debug_check_glb_itp(int i, int t, Aig target, Aig itp, bool backward) {
  AigManager& m = *unroller->aigmgr();
  const int cut = backward ? i - t : t;
  Aig before = unroller->unroll(init, 0), after = unroller->unroll(target, i);
  for (int s = 0; s < cut; ++s) before = m.aig_and(before, unroller->unroll(trans, s));
  for (int s = cut; s < i; ++s) after = m.aig_and(after, unroller->unroll(trans, s));
  const Aig at = unroller->unroll(itp, cut);
  // Forward the interpolant follows from the prefix; backward from the
  // suffix, and the other side contradicts it.
  const Aig implied_by = backward ? after : before, disjoint = backward ? before : after;
  return unsat(m, m.aig_and(implied_by, AigManager::aig_not(at))) && unsat(m, m.aig_and(at, disjoint));
}

bool ItpDar::debug_check_rs(bool backward) {
  AigManager& m = *unroller->aigmgr();
  const Aig t = unroller->unroll(trans, 0);
  const std::vector<Aig>& s = backward ? bwd : fwd;
  if (s.empty()) return true;
  if (s[0] != (backward ? unroller->unroll(bad, 1) : unroller->unroll(init, 0))) return false;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const Aig e = unroller->base(s[i]), prev = s[i - 1];
    if (backward) {
      const Aig aig_and_t = m.aig_and(t, prev);
      if (!unsat(m, m.aig_and(aig_and_t, AigManager::aig_not(unroller->unroll(e, 0))))) return false;
      if (!unsat(m, m.aig_and(s[i], unroller->unroll(init, 1)))) return false;
    } else {
      const Aig aig_and_t = m.aig_and(t, prev);
      if (!unsat(m, m.aig_and(aig_and_t, AigManager::aig_not(unroller->unroll(e, 1))))) return false;
      if (!unsat(m, m.aig_and(s[i], unroller->unroll(bad, 0)))) return false;
    }
  }
  return true;
}

ProverStats ItpDar::get_stats() {
  ProverStats stats;
  add_stat(stats, "reached_depth", reached_depth);
  add_stat(stats, "num_sat_checks", num_sat_checks);
  add_stat(stats, "num_fixpoint_checks", num_fixpoint_checks);
  add_stat(stats, "num_loc_strengthen", num_loc_strengthen);
  add_stat(stats, "num_glb_strengthen", num_glb_strengthen);
  add_stat(stats, "num_interpolants", num_interpolants);
  add_stat(stats, "clausify_time", clausify_time);
  add_stat(stats, "solve_time", solve_time);
  add_stat(stats, "itp_time", itp_time);
  add_stat(stats, "fixpoint_time", fixpoint_time);
  add_stat(stats, "prove_time", prove_time);
  add_stat(stats, "memory_used_mb", (unsigned long)(get_mem_used_bytes() >> 20));
  return stats;
}

}  // namespace brenlox
