#ifndef ZOLT_IC3_CTIGAR_H
#define ZOLT_IC3_CTIGAR_H

// CTIGAR: the IC3 core on the concrete, functional model, blocking
// abstract cubes over a growing set of predicates. A predecessor state is
// lifted and abstracted; an abstract cube that fails consecution where its
// concrete state does not counts as a failure of the abstraction, and
// enough failures along a chain, or a counterexample that reaches the
// initial states, refine it by interpolation.

#include "ic3/provers/ic3sat.h"
#include "ic3/provers/ic3smt.h"

#include <memory>
#include <vector>

namespace zolt::ic3 {

class CTIGARCexHandler;
class CTIGARProofObligationManager;

class CTIGARInitializer : public IC3SatInitializer {
 public:
  explicit CTIGARInitializer(IC3SolverFactory* factory) : IC3SatInitializer(factory, true) {}
  void init(IC3State* s) override;
  // Inserts the atoms (leading negations stripped) not known yet.
  void add_predicates(const std::vector<const Term_*>& preds);

  int num_predicates() const { return num_predicates_; }
  // The predicates in the order they were added.
  const std::vector<const Term_*>& predicates() const { return pred_list_; }

 private:
  void insert(const Term_* p);

  int num_predicates_ = 0;
  hsh::HashSet<const Term_*> pred_set_;
  std::vector<const Term_*> pred_list_;
};

class CTIGARModelExtractor : public IC3ModelExtractor {
 public:
  bool operator()(int k, Cube* state_out, Cube* inputs_out) override;
};

class CTIGARModelGeneralizer : public IC3ModelGeneralizer {
 public:
  explicit CTIGARModelGeneralizer(IC3SolverFactory* factory) : factory_(factory) {}
  ~CTIGARModelGeneralizer() override;
  void set_links(CTIGARProofObligationManager* m, CTIGARInitializer* i) {
    po_manager_ = m;
    initializer_ = i;
  }
  void operator()(int k, const Cube& state, const Cube& inputs, const Cube* target, Cube* out) override;
  bool assume_relational_model() override { return false; }
  void reset_solver();
  // The predicates that the concrete cube decides, as literals.
  void extract_abstract_cube(const Cube& concrete, Cube* abstract_out);

  int num_lifting_failures() const { return num_lifting_failures_; }
  int num_lifting_successes() const { return num_lifting_successes_; }

 private:
  int num_lifting_failures_ = 0;
  int num_lifting_successes_ = 0;
  CTIGARProofObligationManager* po_manager_ = nullptr;
  CTIGARInitializer* initializer_ = nullptr;
  IC3SolverFactory* factory_;
  std::unique_ptr<IC3SatSolver> lifting_solver_;
  TheoryLit lift_trans_label_ = tlit_Undef;
  TheoryLit lift_bad_label_ = tlit_Undef;
  std::vector<TheoryLit> assumptions_;
  hsh::HashSet<TheoryLit> core_;
  int num_calls_ = 0;
};

struct CTIGARProofObligation : public ProofObligation {
  CTIGARProofObligation(const Cube* c, int f, int s, Cube concrete, int count)
      : ProofObligation(c, f, s), concrete_cube(std::move(concrete)), caf_count(count) {}

  Cube concrete_cube;
  int caf_count;
};

class CTIGARCexHandler : public IC3SmtCexHandler {
 public:
  explicit CTIGARCexHandler(IC3SolverFactory* factory) : IC3SmtCexHandler(factory) {}
  void set_initializer(CTIGARInitializer* i) { initializer_ = i; }
  using IC3SmtCexHandler::operator();
  bool operator()(ProofObligationQueue& queue) override;
  bool refine_abstraction(const ProofObligation* top);
  // Predicates from an interpolant that separates the primed concrete cube
  // from frame k - 1; false when the query is not unsatisfiable.
  bool refine_step(const Cube& abstract, const Cube* concrete, int k, std::vector<const Term_*>* preds_out,
                   std::vector<const Term_*>* extra_out);

  int num_refinements() const { return num_refinements_; }
  double refinement_time() const { return refinement_time_; }

 private:
  int num_refinements_ = 0;
  double refinement_time_ = 0;
  CTIGARInitializer* initializer_ = nullptr;
};

class CTIGARProofObligationManager : public IC3ProofObligationManager {
 public:
  void set_links(CTIGARModelExtractor* e, CTIGARCexHandler* h, CTIGARInitializer* i) {
    extractor_ = e;
    cex_handler_ = h;
    initializer_ = i;
  }
  ProofObligation* operator()(const Cube* cube, int frame, int serial, ProofObligation* next) override;
  lbool operator()(const ProofObligation* po, int k, Cube* state, Cube* inputs, Cube* target) override;
  void operator()(const ProofObligation* po, int frame) override;

  void set_concrete_cube(const Cube* c);
  void set_info(const Cube* c, int count);
  bool try_concrete_consecution(const Cube* concrete, int k, Cube* state_out, Cube* inputs_out, Cube* target_out);
  void refine_cube(int k, const Cube& abstract, const Cube& concrete, Cube* out);

  int num_caf() const { return num_caf_; }

 private:
  int num_caf_ = 0;
  Cube pending_concrete_;
  int pending_count_ = 0;
  CTIGARInitializer* initializer_ = nullptr;
  CTIGARModelExtractor* extractor_ = nullptr;
  CTIGARCexHandler* cex_handler_ = nullptr;
};

class CTIGAR : public Prover {
 public:
  CTIGAR(Logger& logger, ModelManager* model, OptionsManager* options);
  ~CTIGAR() override;

  lbool prove(int index) override;
  int get_counterexample_trace(Trace* out) override;
  bool get_final_invariant(Trace* out) override { return core_.get_final_invariant(out); }
  Stats get_stats() override;
  void set_search_bound_callback(const SearchBoundCallback* cb) override { core_.set_search_bound_callback(cb); }

  IC3Core& core() { return core_; }
  CTIGARInitializer& initializer() { return initializer_; }
  CTIGARModelGeneralizer& model_generalizer() { return model_generalizer_; }
  CTIGARProofObligationManager& po_manager() { return po_manager_; }
  CTIGARCexHandler& cex_handler() { return cex_handler_; }

 private:
  ModelManager* model_;
  IC3SolverFactory* factory_;
  CTIGARInitializer initializer_;
  CTIGARModelExtractor extractor_;
  CTIGARModelGeneralizer model_generalizer_;
  IC3SatCubeGeneralizer cube_generalizer_;
  CTIGARCexHandler cex_handler_;
  IC3SmtCubeBlocker cube_blocker_;
  CTIGARProofObligationManager po_manager_;
  IC3Core core_;
};

}  // namespace zolt::ic3

#endif
