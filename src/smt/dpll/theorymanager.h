#ifndef ZOLT_DPLL_THEORYMANAGER_H
#define ZOLT_DPLL_THEORYMANAGER_H

// The theory manager: owns one solver per theory at fixed indices, records
// which solvers own each theory atom, hands assigned literals to the owners,
// runs the consistency checks in a fixed order and translates conflicts,
// explanations, implied literals and lemmas between theory literals and the
// engine's literals.

#include "smt/api/configuration.h"
#include "smt/dpll/dpllclause.h"
#include "smt/dpll/theoryeqpropagator.h"
#include "smt/dpll/theorysolver.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace zolt {

class DpllSolver;
namespace proof {
class TheoryCombinationChain;
}

// What the factory makes for one slot: the solver, and whether it is a
// working solver of its theory (a stand-in for a theory not built yet
// stays disabled whatever the configuration says).
struct TheorySolverSlot {
    TheorySolver* solver = nullptr;
    bool available = false;
};

// Makes the solver of slot index (0 EUF, 1 LA, 2 BV, 3 FP, 4 arrays,
// 5 NA); the solvers made before it are passed in slot order.
typedef std::function<TheorySolverSlot(int index, Configuration::Theory* config, TermManager* mgr,
                                       DpllSolver* dpll, const std::vector<TheorySolver*>& made)>
    TheorySolverFactory;

// The factory of this program: the solvers of the theories built so far,
// and disabled stand-ins that keep the default answers for the others.
TheorySolverSlot default_theory_solver_factory(int index, Configuration::Theory* config, TermManager* mgr,
                                               DpllSolver* dpll, const std::vector<TheorySolver*>& made);

class TheoryManager {
public:
    class error : public Exception {
    public:
        explicit error(const std::string& msg) : Exception(msg) {}
    };

    enum SolverIndex { EUF = 0, LA = 1, BV = 2, FP = 3, ARR = 4, NA = 5, NUM_SOLVERS = 6 };

    struct TSBasicStats {
        uint64_t total_calls = 0;
        uint64_t complete_calls = 0;
        uint64_t conflicts = 0;
        uint64_t implications = 0;
        uint64_t explanations = 0;
    };

    struct TLemmaInfo {
        TheorySolver* solver = nullptr;
        void* lemma = nullptr;
    };

    TheoryManager(Configuration::Theory* config, TermManager* mgr, DpllSolver* dpll,
                  const TheorySolverFactory& factory = default_theory_solver_factory);
    virtual ~TheoryManager();
    TheoryManager(const TheoryManager&) = delete;
    TheoryManager& operator=(const TheoryManager&) = delete;

    virtual bool optimization_set(opt::OptSearch* s);
    virtual void optimization_unset();
    virtual void optimization_is_sat(opt::OptSearch* const* first, opt::OptSearch* const* last);

    void set_logger(Logger* l);
    void set_termination_test(const TerminationTest* t);
    void set_polarity_checker(PolarityChecker* p);
    void set_classifier(itp::AtomClassifier* c);

    // The first enabled solver of that name, else null.
    TheorySolver* get_tsolver(const char* name) const;
    TheorySolver* solver(int index) const { return solvers_[index]; }
    bool enabled(int index) const { return enabled_[index] != 0; }

    void tell_atom(const Term_* atom, int var);
    void retract_atom(const Term_* atom, int var);
    void new_decision_level();
    void cancel_until(int level);
    void push_backtrack_point();
    void pop_backtrack_point();
    void do_assume(dpll::Lit lit, bool filter);
    // True: consistent.
    bool check_approx();
    bool check_complete();
    bool conflict() const { return failed_solver_ != -1; }
    int failed_solver() const { return failed_solver_; }
    void get_conflict(std::vector<dpll::Lit>& out);
    dpll::Lit get_next_implied();
    bool get_explanation(dpll::Lit lit, bool required, std::vector<dpll::Lit>& out);
    // A backjump level (0 or more) when theory combination needs more
    // search, else negative.
    int boolean_model_found();

    bool has_lemmas();
    unsigned get_lemma(std::vector<dpll::Lit>& out, bool* problem, bool* permanent);
    void retract_lemma(unsigned id);

    // New theory proofs (one reference for the caller) of a lemma, of the
    // current conflict and of an implied literal.
    dpll::proof::TheoryProof* get_lemma_proof(unsigned id);
    dpll::proof::TheoryProof* get_conflict_proof();
    dpll::proof::TheoryProof* get_implied_proof(dpll::Lit lit);

    // With debug.dump_theory_lemmas, writes the formula that a sound theory
    // step makes unsatisfiable to the next free "tlemma_N.smt2" of the
    // current directory.
    void dump_tlemma(TheoryLit implied, const std::vector<TheoryLit>& lits, bool is_lemma);

    // Theory proofs for interpolation and export. The split parts and the
    // chains are new nodes, one reference each for the caller.
    std::pair<dpll::proof::TheoryProof*, dpll::proof::TheoryProof*>
    split_mixed_proof(itp::TheoryAtomClassifier* c, dpll::proof::TheoryProof* p, itp::EqItpMap& eqs);
    std::pair<proof::TheoryCombinationChain*, proof::TheoryCombinationChain*>
    split_theory_combination_mixed_proof(itp::TheoryAtomClassifier* c, proof::TheoryCombinationChain* chain,
                                         itp::EqItpMap& eqs);
    const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, dpll::proof::TheoryProof* p);
    const Term_* get_theory_combination_interpolant(itp::TheoryAtomClassifier* c,
                                                    proof::TheoryCombinationChain* chain);
    // Null when some part has no exported proof.
    ExternalProof* get_external_proof(ProofManager* pm, dpll::proof::TheoryProof* p);

    void build_model();

    // Whether the engine hands the literal of var to the theories.
    bool is_theory_var(int var) const
    {
        return var >= 0 && static_cast<std::size_t>(var) < non_theory_var_.size() && !non_theory_var_[var];
    }
    const std::vector<bool>& non_theory_vars() const { return non_theory_var_; }
    // Bit i: solver i took the atom of var.
    unsigned atom_owners(int var) const { return atom_owners_[var]; }
    const TSBasicStats& stats(int index) const { return stats_[index]; }
    uint64_t interface_eq_batch_limit() const { return interface_eq_batch_limit_; }
    TheoryEqPropagator* eq_propagator() const { return eq_propagator_; }

private:
    Logger& log(int level);
    // The atom of a chain equality, told to the query's classifier.
    const Term_* classify_chain_eq(itp::TheoryAtomClassifier* c, const TheoryEq* eq);
    TheoryLit to_tlit(dpll::Lit lit) const;
    dpll::Lit to_lit(TheoryLit lit) const;
    bool is_filtered(dpll::Lit lit, const Term_* atom) const;
    int atom_polarity(const Term_* atom) const;
    void grow_atom_tables(int var);

    Configuration::Theory* config_;
    TermManager* mgr_;
    DpllSolver* dpll_;
    Logger* logger_;
    bool own_logger_;
    const TerminationTest* termination_test_ = nullptr;
    PolarityChecker* polarity_checker_ = nullptr;
    TheoryEqPropagator* eq_propagator_ = nullptr;
    std::vector<bool> non_theory_var_;
    std::vector<TheorySolver*> solvers_;
    std::vector<uint8_t> enabled_;
    // One bit per solver.
    std::vector<uint8_t> atom_owners_;
    int failed_solver_ = -1;
    std::vector<TheoryLit> scratch_;
    std::size_t implied_cursor_ = 0;
    hsh::HashMap<TheoryLit, std::size_t> implied_by_;
    unsigned next_lemma_id_ = 1;
    unsigned tlemma_count_ = 1;
    std::vector<unsigned> free_lemma_ids_;
    TheorySolver* lemma_source_ = nullptr;
    hsh::HashMap<unsigned long, TLemmaInfo> lemma_infos_;
    hsh::HashSet<int> excluded_vars_;
    bool suppress_detection_ = false;
    bool atoms_retracted_ = true;
    uint64_t interface_eq_batch_limit_;
    std::vector<TSBasicStats> stats_;
    itp::AtomClassifier* classifier_ = nullptr;
};

} // namespace zolt

#endif
