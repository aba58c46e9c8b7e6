// Abstraction-refinement IC3: IC3 over a localization abstraction with a
// set of visible latches per frame (a latch not visible in frame k may
// take any next value in the predecessor queries out of frame k). An
// abstract counterexample is checked on the concrete model by a BMC query
// guided by the frames or by a concrete IC3 run seeded with them; a
// spurious one makes more latches visible.
#ifndef BRENLOX_AIG_AIC3_H
#define BRENLOX_AIG_AIC3_H

#include <memory>
#include <unordered_set>
#include <vector>

#include "aig/engines/bmc/bmc.h"
#include "aig/engines/ic3/ic3.h"

namespace brenlox {

class AbsIC3 : public IC3 {
 public:
  AbsIC3(const Options& opts, Model* model, unsigned long prop_index);
  ~AbsIC3() override;

  // IC3's run; 2 when the same abstract counterexample keeps coming back
  // without a refinement.
  int prove() override;
  ProverStats get_stats() override;

  // Abstract counterexamples in a row for one bad cube that were refined
  // without any change, after which the run gives up.
  static constexpr unsigned kMaxUnrefined = 64;

 protected:
  void new_frame() override;
  void get_next(const AigList& c, AigList* out, int k) override;
  bool is_cex(ProofObligationQueue& queue) override;
  int extend_k_liveness() override;

  bool refine_cex(ProofObligation* ob);
  void init_bmc_sink();
  void refine_bmc_add_frame(SatSolver* sink, CnfConv* conv, int a);
  bool refine_cex_bmc(ProofObligation* ob);
  Aig get_frame_formula(const std::vector<std::vector<FrameCube>>& frames, int start, bool next);
  bool refine_cex_ic3(ProofObligation* ob);
  // Whether the cube holds an initial state (meeting the constraint).
  bool meets_init(const AigList& cube);
  void note_unrefined(const ProofObligation* ob);
  // Makes x visible in frame f and every frame above.
  void make_visible(Aig x, std::size_t f);

  std::vector<std::unordered_set<Aig>> visible;
  std::unique_ptr<BmcCnfSink> bmc_sink;
  std::vector<SatLit> eq_lits;
  unsigned long num_refinements = 0;
  double refinement_time = 0;
  // The abstraction entries of the last BMC refinement.
  std::vector<SatLit> abstraction_entries;
  // The bad cube of the last unrefined abstract counterexample, how often
  // in a row, and whether the current refinement changed anything.
  AigList last_unrefined;
  unsigned unrefined = 0;
  bool grew = false;

 private:
  int template_var(Aig v);
};

}  // namespace brenlox

#endif
