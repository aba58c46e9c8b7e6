// The EUF interpolator: interpolants of hand-made conflicts and of random
// QF_UF conflicts under random A/B partitions checked by z3 (A implies I,
// I and B unsatisfiable, I over shared symbols), splitting of mixed
// disequalities with each half checked as a conflict, its errors, the
// closures left clean after a failed call, and the diagnostic dumps.

#include "euf_test_util.h"
#include "smt_oracle.h"

#include "smt/itp/classifier.h"
#include "smt/dpll/theoryeqpropagator.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/theory/euf/eufinterpolator.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include "teld_test_files.h"
#include "teld_test_tmpdir.h"

namespace euf_test {
namespace {

using zolt::euf::EqCongr;
using zolt::euf::EqHyp;
using zolt::euf::EqNeq;
using zolt::euf::EqNumericNeq;
using zolt::euf::EqNumericRel;
using zolt::euf::EqProof;
using zolt::euf::EqTrans;
using zolt::euf::Interpolator;
namespace itp = zolt::itp;
typedef std::pair<const Term_*, bool> ItpLit;

struct ProofDrop {
  void operator()(EqProof* p) const { zolt::proof::release(p); }
};
using OwnedProof = std::unique_ptr<EqProof, ProofDrop>;

std::string itp_error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Interpolator::error& e) {
    return e.what();
  }
  return "<no error>";
}

// The conflict proof of the literals, asserted in order on a fresh closure.
OwnedProof itp_conflict(TermManager& m, const std::vector<ItpLit>& lits) {
  Solver s(&m);
  s.proofs_enabled = true;
  for (auto& l : lits) {
    s.tell_atom(l.first);
  }
  for (auto& l : lits) {
    s.push_constraint(l.first, l.second);
  }
  EXPECT_FALSE(s.check());
  std::vector<const Term_*> reasons;
  bool negate_first = false;
  return OwnedProof(s.get_conflict(reasons, negate_first));
}

// The literals a conflict proof rests on: its hypotheses and the negated
// atom of a disequality conflict.
std::vector<ItpLit> itp_conflict_lits(Interpolator& ip, EqProof* p) {
  zolt::hsh::HashSet<const Term_*> hyps;
  std::vector<ItpLit> out;
  if (auto* n = dynamic_cast<EqNeq*>(p)) {
    ip.extract_constraints(n->proof, hyps);
    out.push_back({n->atom, false});
  } else if (auto* v = dynamic_cast<EqNumericNeq*>(p)) {
    ip.extract_constraints(v->proof, hyps);
  }
  for (const Term_* h : hyps) {
    out.push_back({h, true});
  }
  return out;
}

TEST(EufInterpolator, ChainThroughALocalTermGivesTheEquality) {
  Vocabulary v;
  const Term_* a = v.cnst("a", v.U);
  const Term_* b = v.cnst("b", v.U);
  const Term_* c = v.cnst("c", v.U);
  OwnedProof p = itp_conflict(v.m, {{v.eq(a, c), true}, {v.eq(c, b), true}, {v.eq(a, b), false}});
  itp::AtomClassifier cl_groups(&v.m);
  itp::TheoryAtomClassifier cl(&cl_groups);
  cl.add_A_atom(v.eq(a, c));
  cl.add_A_atom(v.eq(c, b));
  cl.add_B_atom(v.eq(a, b));
  Interpolator ip(&v.m, nullptr);
  const Term_* I = ip.get_interpolant(&cl, p.get());
  // or(not(true), a = b): the premise set of the A run is empty.
  EXPECT_EQ(I, v.m.make_or(v.m.make_not(v.m.get_true_term()), zolt::make_interface_equality(&v.m, a, b)));

  // The same conflict with the disequality in A and the chain in B:
  // not(a = b) under an empty B-interpolant.
  itp::AtomClassifier cl2_groups(&v.m);
  itp::TheoryAtomClassifier cl2(&cl2_groups);
  cl2.add_B_atom(v.eq(a, c));
  cl2.add_B_atom(v.eq(c, b));
  cl2.add_A_atom(v.eq(a, b));
  EXPECT_EQ(ip.get_interpolant(&cl2, p.get()),
            v.m.make_and(v.m.get_true_term(), v.m.make_not(zolt::make_interface_equality(&v.m, a, b))));
}

TEST(EufInterpolator, CongruenceAcrossSidesIsSplitThroughASharedMiddleTerm) {
  // f(a) != f(b) in B, a = c in A, c = b in B: the edge f(a) = f(b) joins
  // an A term and a B term and is split at f(c).
  Vocabulary v;
  const Term_* a = v.cnst("a", v.U);
  const Term_* b = v.cnst("b", v.U);
  const Term_* c = v.cnst("c", v.U);
  const Symbol* f = v.fun("f", {v.U}, v.U);
  const Term_* fa = v.app(f, {a});
  const Term_* fb = v.app(f, {b});
  const Term_* d = v.cnst("d", v.U);
  // f(a) = d puts f on the A side too; d = f(b) is B's.
  std::vector<ItpLit> lits = {{v.eq(a, c), true}, {v.eq(c, b), true}, {v.eq(fa, d), true}, {v.eq(d, fb), false}};
  OwnedProof p = itp_conflict(v.m, lits);
  itp::AtomClassifier cl_groups(&v.m);
  itp::TheoryAtomClassifier cl(&cl_groups);
  cl.add_A_atom(v.eq(a, c));
  cl.add_A_atom(v.eq(fa, d));
  cl.add_B_atom(v.eq(c, b));
  cl.add_B_atom(v.eq(d, fb));
  Interpolator ip(&v.m, nullptr);
  const Term_* I = ip.get_interpolant(&cl, p.get());
  smt_oracle::Oracle o;
  o.add(v.m, {{v.eq(a, c), true}, {v.eq(fa, d), true}, {I, false}});
  o.add(v.m, {{v.eq(c, b), true}, {v.eq(d, fb), false}, {I, true}});
  EXPECT_EQ(o.run(), (std::vector<std::string>{"unsat", "unsat"}));
}

TEST(EufInterpolator, ErrorsOfBadProofsAndUnknownAtoms) {
  Vocabulary v;
  const Term_* a = v.cnst("a", v.U);
  const Term_* b = v.cnst("b", v.U);
  itp::AtomClassifier cl_groups(&v.m);
  itp::TheoryAtomClassifier cl(&cl_groups);
  cl.add_B_atom(v.eq(a, b));
  Interpolator ip(&v.m, nullptr);
  // A hypothesis the classifier knows on neither side.
  OwnedProof unknown_hyp(new EqNeq(v.eq(a, b), new EqHyp(a, b, v.eq(b, a)), nullptr));
  OwnedProof unknown_atom(new EqNeq(v.eq(b, a), new EqHyp(a, b, v.eq(a, b)), nullptr));
  OwnedProof rel(new EqNumericRel(v.num(1), v.num(0), v.eq(a, b), nullptr, nullptr));
  OwnedProof null_step(new EqNeq(v.eq(a, b), nullptr, nullptr));
  const std::pair<EqProof*, const char*> rows[] = {
      {unknown_hyp.get(), "AB-mixed or UNKNOWN basic edge"},
      {unknown_atom.get(), "AB-mixed term in get_interpolant"},
      {rel.get(), "EqNumericRel unsupported"},
      {nullptr, "unrecognized proof"},
      {null_step.get(), "Unrecognized proof step"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(itp_error_of([&] { ip.get_interpolant(&cl, row.first); }), row.second);
  }
  itp::EqItpMap map(&v.m);
  EXPECT_EQ(itp_error_of([&] { ip.split_mixed_proof(&cl, nullptr, map); }), "unkown proof step");
  zolt::hsh::HashSet<const Term_*> out;
  EXPECT_EQ(itp_error_of([&] { ip.extract_constraints(nullptr, out); }),
            "unexpected proof step in extract_constraints");
}

TEST(EufInterpolator, MixedDisequalityIsSplitThroughTheSharedTerm) {
  Vocabulary v;
  const Term_* x = v.cnst("x", v.U);
  const Term_* y = v.cnst("y", v.U);
  const Term_* c = v.cnst("c", v.U);
  OwnedProof p = itp_conflict(v.m, {{v.eq(x, c), true}, {v.eq(c, y), true}, {v.eq(x, y), false}});
  itp::AtomClassifier cl_groups(&v.m);
  itp::TheoryAtomClassifier cl(&cl_groups);
  cl.add_A_atom(v.eq(x, c));
  cl.add_B_atom(v.eq(c, y));
  Interpolator ip(&v.m, nullptr);
  itp::EqItpMap map(&v.m);
  auto parts = ip.split_mixed_proof(&cl, p.get(), map);
  OwnedProof pa(parts.first);
  OwnedProof pb(parts.second);
  const itp::EqItpInfo* info = map.find(v.eq(x, y));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->A_term, x);
  EXPECT_EQ(info->B_term, y);
  EXPECT_EQ(info->C_term, c);
  auto* na = dynamic_cast<EqNeq*>(pa.get());
  auto* nb = dynamic_cast<EqNeq*>(pb.get());
  ASSERT_TRUE(na && nb);
  const Term_* eqA = zolt::make_interface_equality(&v.m, x, c);
  const Term_* eqB = zolt::make_interface_equality(&v.m, y, c);
  EXPECT_EQ(na->atom, eqA);
  EXPECT_EQ(nb->atom, eqB);
  EXPECT_EQ(cl.classify_atom(eqA), itp::A_LOCAL);
  EXPECT_EQ(cl.classify_atom(eqB), itp::B_LOCAL);
  smt_oracle::Oracle o;
  o.add(v.m, itp_conflict_lits(ip, na));
  o.add(v.m, itp_conflict_lits(ip, nb));

  // A later conflict resting on x = y is rebuilt from x = c and y = c.
  const Symbol* g = v.fun("g", {v.U}, v.U);
  const Term_* gx = v.app(g, {x});
  const Term_* gy = v.app(g, {y});
  cl.add_B_atom(v.eq(gx, gy));
  cl.add_A_atom(v.eq(x, y));
  cl.add_B_atom(v.eq(x, y));
  OwnedProof q = itp_conflict(v.m, {{v.eq(x, y), true}, {v.eq(gx, gy), false}});
  auto rebuilt = ip.split_mixed_proof(&cl, q.get(), map);
  OwnedProof r(rebuilt.first);
  EXPECT_EQ(rebuilt.second, nullptr);
  auto* nr = dynamic_cast<EqNeq*>(r.get());
  ASSERT_NE(nr, nullptr);
  EXPECT_EQ(nr->atom, v.eq(gx, gy));
  zolt::hsh::HashSet<const Term_*> hyps;
  ip.extract_constraints(nr->proof, hyps);
  EXPECT_EQ(hyps.count(v.eq(x, y)), 0u);
  EXPECT_EQ(hyps.count(v.eq(x, c)) + hyps.count(v.eq(c, x)), 1u);
  o.add(v.m, itp_conflict_lits(ip, nr));
  EXPECT_EQ(o.run(), (std::vector<std::string>{"unsat", "unsat", "unsat"}));

  // Nothing split and nothing to rebuild: the proof itself, one more
  // reference.
  OwnedProof plain = itp_conflict(v.m, {{v.eq(x, c), true}, {v.eq(x, c), false}});
  int before = plain->refcount;
  auto same = ip.split_mixed_proof(&cl, plain.get(), map);
  EXPECT_EQ(same.first, plain.get());
  EXPECT_EQ(same.second, nullptr);
  EXPECT_EQ(plain->refcount, before + 1);
  zolt::proof::release(same.first);
}

TEST(EufInterpolator, MixedAtomThatIsNoEqualityIsNotSplit) {
  Vocabulary v;
  const Term_* x = v.cnst("x", v.U);
  const Term_* y = v.cnst("y", v.U);
  const Term_* c = v.cnst("c", v.U);
  const Symbol* Q = v.fun("Q", {v.U, v.U}, v.B);
  const Term_* qxc = v.app(Q, {x, c});
  const Term_* qxy = v.app(Q, {x, y});
  OwnedProof p = itp_conflict(v.m, {{qxc, true}, {v.eq(c, y), true}, {qxy, false}});
  itp::AtomClassifier cl_groups(&v.m);
  itp::TheoryAtomClassifier cl(&cl_groups);
  cl.add_A_atom(qxc);
  cl.add_B_atom(v.eq(c, y));
  Interpolator ip(&v.m, nullptr);
  itp::EqItpMap map(&v.m);
  EXPECT_EQ(itp_error_of([&] { ip.split_mixed_proof(&cl, p.get(), map); }), "only equalities can be split");
}

TEST(EufInterpolator, FailedSplitLeavesNoHypothesesInTheClosure) {
  // The first split fails while building its graph (c = y is known to no
  // side); had its hypotheses stayed asserted, the second split would
  // explain x = y through them and fail the same way.
  Vocabulary v;
  const Term_* x = v.cnst("x", v.U);
  const Term_* y = v.cnst("y", v.U);
  const Term_* c = v.cnst("c", v.U);
  const Term_* d = v.cnst("d", v.U);
  const Term_* k = v.cnst("k", v.U);
  Interpolator ip(&v.m, nullptr);
  itp::EqItpMap map(&v.m);
  {
    OwnedProof p = itp_conflict(v.m, {{v.eq(x, c), true}, {v.eq(c, y), true}, {v.eq(x, y), false}});
    itp::AtomClassifier cl_groups(&v.m);
    itp::TheoryAtomClassifier cl(&cl_groups);
    cl.add_A_atom(v.eq(x, c));
    cl.add_B_atom(v.eq(c, k));
    cl.add_B_atom(v.eq(y, k));
    EXPECT_EQ(itp_error_of([&] { ip.split_mixed_proof(&cl, p.get(), map); }), "AB-mixed or UNKNOWN basic edge");
  }
  OwnedProof p = itp_conflict(v.m, {{v.eq(x, d), true}, {v.eq(d, y), true}, {v.eq(x, y), false}});
  itp::AtomClassifier cl_groups(&v.m);
  itp::TheoryAtomClassifier cl(&cl_groups);
  cl.add_A_atom(v.eq(x, d));
  cl.add_B_atom(v.eq(d, y));
  itp::EqItpMap map2(&v.m);
  std::pair<EqProof*, EqProof*> parts{nullptr, nullptr};
  EXPECT_EQ(itp_error_of([&] { parts = ip.split_mixed_proof(&cl, p.get(), map2); }), "<no error>");
  OwnedProof pa(parts.first);
  OwnedProof pb(parts.second);
  ASSERT_NE(map2.find(v.eq(x, y)), nullptr);
  EXPECT_EQ(map2.find(v.eq(x, y))->C_term, d);
}

TEST(EufInterpolator, EqItpMapRegistersTheHalvesWithItsClassifier) {
  Vocabulary v;
  const Term_* x = v.cnst("x", v.U);
  const Term_* y = v.cnst("y", v.U);
  const Term_* m1 = v.cnst("m1", v.U);
  const Term_* m2 = v.cnst("m2", v.U);
  itp::AtomClassifier cl_groups(&v.m);
  itp::TheoryAtomClassifier cl(&cl_groups);
  itp::EqItpMap map(&v.m);
  map.insert(v.eq(x, y), {x, y, m1});
  EXPECT_EQ(cl.classify_atom(zolt::make_interface_equality(&v.m, x, m1)), itp::UNKNOWN);
  map.set_classifier(&cl);
  // A second insert replaces the entry.
  map.insert(v.eq(x, y), {x, y, m2});
  EXPECT_EQ(map.find(v.eq(x, y))->C_term, m2);
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(cl.classify_atom(zolt::make_interface_equality(&v.m, x, m2)), itp::A_LOCAL);
  EXPECT_EQ(cl.classify_atom(zolt::make_interface_equality(&v.m, y, m2)), itp::B_LOCAL);
}

TEST(EufInterpolator, DumpsOfProofsAndGraphs) {
  Vocabulary v;
  const Term_* a = v.cnst("a", v.U);
  const Term_* b = v.cnst("b", v.U);
  const Symbol* g = v.fun("g", {v.U, v.U}, v.U);
  const Term_* gab = v.app(g, {a, b});
  const Term_* gbb = v.app(g, {b, b});
  // g(a, b) = g(b, b) with identical second arguments.
  auto* congr = new EqCongr(gab, gbb);
  congr->args.push_back(new EqHyp(a, b, v.eq(a, b)));
  congr->args.push_back(nullptr);
  OwnedProof p(new EqNeq(v.eq(gab, gbb), congr, nullptr));
  Interpolator ip(&v.m, nullptr);
  std::ostringstream out;
  ip.dump_proof(p.get(), out);
  auto R = [&](const Term_* t) { return v.m.to_shallow_str_literal(t); };
  EXPECT_EQ(out.str(), "(EQNEQ: <" + R(gab) + " : " + R(gbb) + ">\n (EQCONGR: <" + R(gab) + " : " + R(gbb) +
                           ">\n  (EQHYP: (= " + R(a) + " " + R(b) + "))\n  (REFL)))\n");

  itp::AtomClassifier cl_groups(&v.m);

  itp::TheoryAtomClassifier cl(&cl_groups);
  cl.add_A_atom(v.eq(a, b));
  cl.add_A_atom(v.eq(gab, gbb));
  ip.set_classifier(&cl);
  Interpolator::EufItpGraph graph;
  ip.make_graph(v.eq(gab, gbb), congr, &graph);
  const std::string e = "(" + R(gab) + " -- " + R(gbb) + ")";
  const std::string h = "(" + R(a) + " -- " + R(b) + ")";
  EXPECT_EQ(ip.graph_to_str(graph), "BEGIN GRAPH\n[ " + e + " ]\nPARENTS\n" + e + " := {\n    [ " + h +
                                        " ]\n    [ ]\n  }\nEDGE COLORS\n" + h + " A\nEND GRAPH\n");
  EXPECT_EQ(ip.path_to_str(nullptr), "[ ]");

  Interpolator::EufItpGraph basic;
  OwnedProof hyp(new EqHyp(a, b, v.eq(a, b)));
  ip.make_graph(nullptr, hyp.get(), &basic);
  EXPECT_EQ(ip.graph_to_str(basic), "BEGIN GRAPH\n[ " + h + " ]\nPARENTS\nEDGE COLORS\n" + h + " A\nEND GRAPH\n");
}

TEST(EufInterpolator, InterpolationCheckFilesAreNewFilesInTheGivenDirectory) {
  Vocabulary v;
  const Term_* a = v.cnst("a", v.U);
  const Term_* b = v.cnst("b", v.U);
  const Term_* c = v.cnst("c", v.U);
  OwnedProof p = itp_conflict(v.m, {{v.eq(a, c), true}, {v.eq(c, b), true}, {v.eq(a, b), false}});
  itp::AtomClassifier cl_groups(&v.m);
  itp::TheoryAtomClassifier cl(&cl_groups);
  cl.add_A_atom(v.eq(a, c));
  cl.add_A_atom(v.eq(c, b));
  cl.add_B_atom(v.eq(a, b));
  Interpolator ip(&v.m, nullptr);
  const Term_* I = ip.get_interpolant(&cl, p.get());
  TeldTempDir tmp("teld_euf_itp");
  ASSERT_TRUE(tmp.made());
  const std::string dir = tmp.str();
  auto read = [&](const std::string& name) {
    const std::string s = teld_read_file(dir + "/" + name);
    return s;
  };
  EXPECT_TRUE(ip.debug_dump_interpolation_check(p.get(), I, dir));
  EXPECT_TRUE(ip.debug_dump_interpolation_check(p.get(), I, dir));
  for (const char* name :
       {"euf_a_imp_itp.001.smt", "euf_b_and_itp.001.smt", "euf_a_imp_itp.002.smt", "euf_b_and_itp.002.smt"}) {
    EXPECT_EQ(read(name).rfind("(benchmark unnamed", 0), 0u) << name;
  }
  EXPECT_NE(read("euf_b_and_itp.001.smt").find(":logic QF_UF"), std::string::npos);
  // An existing file and a link in place of a file are left alone and
  // the failure is reported.
  std::ofstream(dir + "/euf_a_imp_itp.003.smt") << "keep";
  ASSERT_EQ(symlink((dir + "/target").c_str(), (dir + "/euf_b_and_itp.004.smt").c_str()), 0);
  EXPECT_FALSE(ip.debug_dump_interpolation_check(p.get(), I, dir));
  EXPECT_EQ(read("euf_a_imp_itp.003.smt"), "keep");
  EXPECT_FALSE(ip.debug_dump_interpolation_check(p.get(), I, dir));
  struct stat st;
  EXPECT_NE(lstat((dir + "/target").c_str(), &st), 0);
  EXPECT_FALSE(ip.debug_dump_interpolation_check(p.get(), I, dir + "/missing"));

  // Both files hold formulas the oracle finds unsatisfiable; read back
  // by z3 in version 1 syntax is not possible, so the formulas are asked
  // directly.
  smt_oracle::Oracle o;
  o.add(v.m, {{v.eq(a, c), true}, {v.eq(c, b), true}, {I, false}});
  o.add(v.m, {{v.eq(a, b), false}, {I, true}});
  EXPECT_EQ(o.run(), (std::vector<std::string>{"unsat", "unsat"}));
}

TEST(EufInterpolator, CongruenceOverTermsOutsideTheConflictIsDerivedAgain) {
  // f(b) joins f(a) and f(c) in the closure's proof but occurs in no
  // hypothesis and not in the atom: the proof is derived again from the
  // hypotheses, giving the single congruence f(a) = f(c).
  Vocabulary v;
  const Term_* a = v.cnst("a", v.U);
  const Term_* b = v.cnst("b", v.U);
  const Term_* c = v.cnst("c", v.U);
  const Symbol* f = v.fun("f", {v.U}, v.U);
  const Term_* fa = v.app(f, {a});
  const Term_* fb = v.app(f, {b});
  const Term_* fc = v.app(f, {c});
  Solver s(&v.m);
  s.proofs_enabled = true;
  for (const Term_* t : {v.eq(a, b), v.eq(b, c), fb, v.eq(fa, fc)}) {
    s.tell_atom(t);
  }
  s.push_constraint(v.eq(a, b), true);
  s.push_constraint(v.eq(b, c), true);
  s.push_constraint(v.eq(fa, fc), false);
  ASSERT_FALSE(s.check());
  std::vector<const Term_*> reasons;
  bool nf = false;
  OwnedProof p(s.get_conflict(reasons, nf));
  auto* neq = dynamic_cast<EqNeq*>(p.get());
  ASSERT_NE(neq, nullptr);
  itp::AtomClassifier cl_groups(&v.m);
  itp::TheoryAtomClassifier cl(&cl_groups);
  cl.add_A_atom(v.eq(a, b));
  cl.add_B_atom(v.eq(b, c));
  cl.add_B_atom(v.eq(fa, fc));
  cl.add_A_atom(fa);
  Interpolator ip(&v.m, &s);
  ip.set_classifier(&cl);
  Interpolator::EufItpGraph g;
  ip.make_graph(neq->atom, neq->proof, &g);
  ASSERT_NE(g.main_path, nullptr);
  ASSERT_EQ(g.main_path->size(), 1u);
  EXPECT_TRUE((Interpolator::EufItpEdge{fa, fc} == g.main_path->front()));
  const std::vector<Interpolator::Path*>* ps = g.parents_of(g.main_path->front());
  ASSERT_TRUE(ps && ps->size() == 1 && (*ps)[0]);
  EXPECT_EQ((*ps)[0]->size(), 2u);

  // The interpolant of the conflict over the derived graph.
  const Term_* I = ip.get_interpolant(&cl, p.get());
  smt_oracle::Oracle o;
  o.add(v.m, {{v.eq(a, b), true}, {I, false}});
  o.add(v.m, {{v.eq(b, c), true}, {v.eq(fa, fc), false}, {I, true}});
  EXPECT_EQ(o.run(), (std::vector<std::string>{"unsat", "unsat"}));
}

TEST(EufInterpolator, PathsSplitFactorisedAndInterpolated) {
  Vocabulary v;
  const Term_* a = v.cnst("a", v.U);
  const Term_* b = v.cnst("b", v.U);
  const Term_* c = v.cnst("c", v.U);
  const Term_* k = v.cnst("k", v.I);
  itp::AtomClassifier cl_groups(&v.m);
  itp::TheoryAtomClassifier cl(&cl_groups);
  cl.add_A_atom(v.eq(a, c));
  cl.add_B_atom(v.eq(c, b));
  cl.add_A_atom(v.eq(k, k));
  Interpolator ip(&v.m, nullptr);
  ip.set_classifier(&cl);
  using Path = Interpolator::Path;
  Path ac_cb{{a, c}, {c, b}};
  Path* l = nullptr;
  Path* r = nullptr;
  // Split at the first shared term.
  EXPECT_EQ(ip.split_AB_mixed_path(&ac_cb, &l, &r), c);
  ASSERT_TRUE(l && r);
  EXPECT_EQ(l->size(), 1u);
  EXPECT_EQ(r->size(), 1u);
  delete l;
  delete r;
  // A path starting at a shared term has no left part.
  Path cb{{c, b}};
  EXPECT_EQ(ip.split_AB_mixed_path(&cb, &l, &r), c);
  EXPECT_EQ(l, nullptr);
  ASSERT_NE(r, nullptr);
  delete r;
  // No shared term: the far end, the whole path on the left.
  Path ab{{a, b}};
  EXPECT_EQ(ip.split_AB_mixed_path(&ab, &l, &r), b);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(r, nullptr);
  delete l;
  // A numeral neither side mentions is a split point.
  Path kn{{k, v.num(7)}, {v.num(7), k}};
  EXPECT_EQ(ip.split_AB_mixed_path(&kn, &l, &r), v.num(7));
  delete l;
  delete r;

  // A middle term mixing an integer and a rational argument is built with
  // the rational operator.
  const Term_* x = v.cnst("x", v.m.get_real_type());
  const Term_* mid = ip.make_term_nosimpl(v.m.get_int_plus_symbol(), {k, x});
  EXPECT_EQ(mid->get_symbol(), v.m.get_rat_plus_symbol());

  // Factorisation into single-coloured runs; an edge without a colour is A.
  Interpolator::EufItpGraph g;
  g.main_path = new Path{{a, c}, {c, b}};
  EXPECT_FALSE(g.color({a, c}));
  g.colors[{b, c}] = true;
  const Interpolator::Factorization& two = ip.get_factorization(g, g.main_path);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_TRUE(two[0].first && two[1].first);
  EXPECT_FALSE(two[0].second);
  EXPECT_TRUE(two[1].second);
  Path only_b{{c, b}};
  const Interpolator::Factorization& one = ip.get_factorization(g, &only_b);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].first, nullptr);
  // A B path of basic edges has the B-interpolant true, and is its own
  // premise.
  EXPECT_EQ(ip.get_B_interpolant(g, &only_b), v.m.get_true_term());
  EXPECT_EQ(ip.get_B_premise_set(g, &only_b).count(&only_b), 1u);
  // Segments with equal contents but other identities are other paths.
  Path only_b_again{{c, b}};
  EXPECT_NE(&ip.get_factorization(g, &only_b_again), &one);
  ip.clear_factorization_cache();
  ip.clear_premise_cache();
}

// ---- random QF_UF conflicts ----

struct ItpRun {
  explicit ItpRun(unsigned seed) : rng(seed) {
    ints = seed % 4 == 1;
    const Type* S = ints ? v.I : v.U;
    for (const char* n : {"c0", "c1", "c2", "c3"}) {
      consts.push_back(v.cnst(n, S));
    }
    if (ints) {
      consts.push_back(v.num(0));
      consts.push_back(v.num(1));
    }
    f = v.fun("f", {S}, S);
    g = v.fun("g", {S, S}, S);
    P = v.fun("P", {S}, v.B);
    for (int i = 0; i < 12; ++i) {
      atoms.push_back(atom());
    }
  }

  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }

  const Term_* term(int depth) {
    if (depth == 0 || pick(2) == 0) {
      return consts[pick(static_cast<unsigned>(consts.size()))];
    }
    if (pick(2)) {
      return v.app(f, {term(depth - 1)});
    }
    const Term_* l = term(depth - 1);
    return v.app(g, {l, term(depth - 1)});
  }

  const Term_* atom() {
    if (pick(5) == 0) {
      return v.app(P, {term(2)});
    }
    const Term_* a = term(2);
    const Term_* b = term(2);
    while (b == a || (v.m.is_number(a->get_symbol()) && v.m.is_number(b->get_symbol()))) {
      b = term(2);
    }
    return v.eq(a, b);
  }

  std::mt19937 rng;
  Vocabulary v;
  bool ints = false;
  std::vector<const Term_*> consts;
  const Symbol *f, *g, *P;
  std::vector<const Term_*> atoms;
};

void itp_symbols(TermManager& m, const Term_* t, std::set<const Symbol*>& out) {
  for (const Term_* u : subterms({t})) {
    if (!m.is_interpreted(u->get_symbol())) {
      out.insert(u->get_symbol());
    }
  }
}

TEST(EufInterpolator, RandomConflictsAndPartitionsCheckedByZ3) {
  smt_oracle::Oracle oracle;
  std::vector<std::unique_ptr<ItpRun>> runs;
  std::size_t interpolants = 0, splits = 0, not_equalities = 0;
  for (unsigned seed = 0; seed < 400; ++seed) {
    runs.push_back(std::make_unique<ItpRun>(seed));
    ItpRun& r = *runs.back();
    TermManager& m = r.v.m;
    Solver s(&m);
    s.proofs_enabled = true;
    for (const Term_* a : r.atoms) {
      s.tell_atom(a);
    }
    for (std::size_t i = 0; i < r.atoms.size() && s.check(); ++i) {
      s.push_constraint(r.atoms[i], r.pick(3) != 0);
    }
    if (s.check()) {
      continue;
    }
    std::vector<const Term_*> reasons;
    bool nf = false;
    OwnedProof proof(s.get_conflict(reasons, nf));
    if (dynamic_cast<EqNumericRel*>(proof.get())) {
      continue;
    }
    Interpolator ip(&m, &s);
    const std::vector<ItpLit> lits = itp_conflict_lits(ip, proof.get());
    const std::string where = "seed " + std::to_string(seed);
    // The hypotheses go to random sides; the disequality atom follows
    // its symbols, or goes to a random side when they do not decide.
    itp::AtomClassifier cl_groups(&m);
    itp::TheoryAtomClassifier cl(&cl_groups);
    std::vector<ItpLit> A, B;
    const Term_* neg = nullptr;
    for (const ItpLit& l : lits) {
      if (!l.second) {
        neg = l.first;
        continue;
      }
      if (r.pick(2)) {
        cl.add_A_atom(l.first);
        A.push_back(l);
      } else {
        cl.add_B_atom(l.first);
        B.push_back(l);
      }
    }
    bool mixed = false;
    if (neg && cl.classify_atom(neg) == itp::UNKNOWN) {
      int st = cl.classify(neg, false);
      bool to_b = st == itp::B_LOCAL || ((st == itp::AB_COMMON || st == itp::UNKNOWN) && r.pick(2));
      if (st == itp::AB_MIXED) {
        mixed = true;
      } else if (to_b) {
        cl.add_B_atom(neg);
      } else {
        cl.add_A_atom(neg);
      }
    }
    if (neg && !mixed) {
      (cl.classify_atom(neg) == itp::A_LOCAL ? A : B).push_back({neg, false});
    }
    if (!mixed) {
      const Term_* I = nullptr;
      std::string err = "<no error>";
      try {
        I = ip.get_interpolant(&cl, proof.get());
      } catch (const zolt::Exception& e) {
        err = e.what();
      }
      ASSERT_EQ(err, "<no error>") << where;
      ++interpolants;
      std::set<const Symbol*> sa, sb, si;
      for (auto& l : A) {
        itp_symbols(m, l.first, sa);
      }
      for (auto& l : B) {
        itp_symbols(m, l.first, sb);
      }
      itp_symbols(m, I, si);
      for (const Symbol* x : si) {
        EXPECT_TRUE(sa.count(x) && sb.count(x))
            << where << ": " << x->get_name() << " is not shared in " << I->to_str();
      }
      std::vector<ItpLit> a_not_i = A;
      a_not_i.push_back({I, false});
      std::vector<ItpLit> b_and_i = B;
      b_and_i.push_back({I, true});
      oracle.expect(oracle.add(m, a_not_i), false, where + ": A and not I, I = " + I->to_str());
      oracle.expect(oracle.add(m, b_and_i), false, where + ": B and I, I = " + I->to_str());
      continue;
    }
    itp::EqItpMap map(&m);
    std::pair<EqProof*, EqProof*> parts{nullptr, nullptr};
    std::string err = "<no error>";
    try {
      parts = ip.split_mixed_proof(&cl, proof.get(), map);
    } catch (const zolt::Exception& e) {
      err = e.what();
    }
    OwnedProof pa(parts.first);
    OwnedProof pb(parts.second);
    if (!m.is_equality(neg->get_symbol())) {
      EXPECT_EQ(err, "only equalities can be split") << where;
      ++not_equalities;
      continue;
    }
    if (cl.classify(neg->get_child(0), true) == itp::AB_MIXED ||
        cl.classify(neg->get_child(1), true) == itp::AB_MIXED) {
      // A side of the atom mixes A and B itself: the path may hold no
      // term to split at.
      if (err != "<no error>") {
        EXPECT_EQ(err, "no shared term to split the proof at") << where;
        continue;
      }
    }
    ASSERT_EQ(err, "<no error>") << where;
    ASSERT_TRUE(pa && pb) << where;
    ++splits;
    const itp::EqItpInfo* info = map.find(neg);
    ASSERT_NE(info, nullptr) << where;
    // Each half is a conflict of its own, with its atom on its side, and
    // gets an interpolant of its own.
    for (EqProof* half : {pa.get(), pb.get()}) {
      const bool a_half = half == pa.get();
      std::vector<ItpLit> half_lits = itp_conflict_lits(ip, half);
      oracle.expect(oracle.add(m, half_lits), false, where + ": split half");
      const Term_* atom = static_cast<EqNeq*>(half)->atom;
      const int st = cl.classify_atom(atom);
      EXPECT_TRUE(a_half ? cl.is_A_colorable(st) : cl.is_B_colorable(st)) << where;
      const Term_* I = ip.get_interpolant(&cl, half);
      std::vector<ItpLit> ha, hb;
      for (const ItpLit& l : half_lits) {
        int st = cl.classify_atom(l.first);
        if (cl.is_A_colorable(st)) {
          ha.push_back(l);
        }
        if (cl.is_B_colorable(st)) {
          hb.push_back(l);
        }
      }
      ha.push_back({I, false});
      hb.push_back({I, true});
      oracle.expect(oracle.add(m, ha), false, where + ": half's A and not I, I = " + I->to_str());
      oracle.expect(oracle.add(m, hb), false, where + ": half's B and I, I = " + I->to_str());
    }
  }
  EXPECT_GT(interpolants, 100u);
  EXPECT_GT(splits, 5u);
  oracle.check();
  std::cout << interpolants << " interpolants, " << splits << " splits, " << not_equalities
            << " mixed atoms that are no equality\n";
}

}  // namespace
}  // namespace euf_test
