#ifndef ZOLT_LAZ_LAZSOLVER_H
#define ZOLT_LAZ_LAZSOLVER_H

// The integer solver over the rational simplex: the integrality test of the
// simplex model, equality elimination through an incremental Diophantine
// system with tightening of the other constraints, branch-and-bound lemmas
// over fresh atoms (plain splits, cuts from unsat proofs of the defining
// constraints, splits of a defining constraint), conflicts with their proofs
// and the statistics. One pseudo-random generator serves every choice.

#include "smt/api/configuration.h"
#include "smt/dpll/dpllproof.h"
#include "smt/dpll/theorysolver.h"
#include "smt/theory/la/constraintmapper.h"
#include "smt/theory/la/laproof.h"
#include "smt/theory/la/linearterm.h"
#include "smt/theory/la/simplex.h"
#include "smt/theory/la/termmapper.h"
#include "smt/theory/laz/diophantine.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zolt::opt {
class OptSearch;
}

namespace zolt::itp {
class AtomClassifier;
}

namespace zolt::laz {

// Tells whether an LA variable stands for an interface term.
class InterfaceTermChecker {
public:
    virtual ~InterfaceTermChecker() = default;
    virtual bool operator()(int var) const = 0;
};

// Fresh variables taken from the term mapper's variable counter, so that
// they share the index space of the arithmetic variables; handed-back ones
// are reused newest first while they are still below the counter.
class TermMapperFreshVarProvider : public FreshVarProvider {
public:
    explicit TermMapperFreshVarProvider(la::LinearTermMapper* m) : mapper(m) {}
    int new_var() override;
    void free_var(int v) override;

    la::LinearTermMapper* mapper;
    std::vector<int> released;
    hsh::HashSet<int> released_set;
};

// The constraints of an integer conflict.
class LaZConflict : public dpll::proof::TheoryProof {
public:
    explicit LaZConflict(const std::vector<int>& c) : TheoryProof(nullptr, nullptr), constraints(c) {}
    std::vector<int> constraints;
};

// Equalities without integer solution: sum(coeffs_i * equation of ids_i).
class LaZEqSubProof : public dpll::proof::TheoryProof {
public:
    LaZEqSubProof(const std::vector<int>& i, const std::vector<QNumber>& c)
        : TheoryProof(nullptr, nullptr), ids(i), coeffs(c)
    {
    }
    std::vector<int> ids;
    std::vector<QNumber> coeffs;
};

// A derived constraint follows from its sources: the equalities times
// their multipliers, the source constraint, divided and rounded.
class LaZTighteningProof : public la::LaProof {
public:
    std::vector<int> sources;
    std::vector<QNumber> source_coeffs;
    QNumber divisor;
    int tight_var = 0;
};

// A branch-and-bound clause of two or three literals (the third undefined
// for two).
class LaZBBLemma : public dpll::proof::TheoryProof {
public:
    LaZBBLemma(TheoryLit a, TheoryLit b, TheoryLit c) : TheoryProof(nullptr, nullptr), lit1(a), lit2(b), lit3(c) {}
    TheoryLit lit1;
    TheoryLit lit2;
    TheoryLit lit3;
};

class Solver {
public:
    // Hash and equality of integer equations: entries and constant, an
    // absent constant counting as 0.
    struct Equation_hash_eq {
        bool operator()(const Equation& a, const Equation& b) const;
        std::size_t operator()(const Equation& e) const;
    };

    Solver(Configuration::Theory::La* config, TermManager* term_manager, Logger* logger, la::Solver* la_solver,
           la::LinearTermMapper* term_mapper, la::ConstraintMapper* constraint_mapper);
    virtual ~Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    // Hooks; no class of the system overrides them.
    virtual bool optimization_set(opt::OptSearch*, int) { return false; }
    virtual bool optimization_unset() { return false; }
    virtual bool optimization_store_optimum() { return false; }
    virtual bool should_skip_variable(int) { return false; }
    virtual la::Solver* create_bb_solver() { return new la::Solver(false, 0); }
    virtual bool should_use_laz_equality_elimination() { return config->laz_equality_elimination; }

    void set_logger(Logger* l) { logger = l; }
    void set_termination_test(const TerminationTest* t);
    void set_interface_term_checker(const InterfaceTermChecker* c) { interface_term_checker = c; }
    void set_linear_term(int c, const la::LinearTerm& t);
    la::LinearTerm* get_linear_term(int c);
    bool constr_is_int(int c);
    const Term_* get_term(const QNumber& q);

    // Bookkeeping in step with the simplex and the mappers.
    void notify_pushed_constraint(int c);
    void pop_constraint(int c);
    void retract_constraint(int c);
    void retract_vars_upto(int n);

    bool get_conflict(std::vector<int>* out);
    proof::Proof* get_conflict_proof();

    bool model_is_integral(bool full);
    bool model_is_integral();
    void get_stats(std::vector<std::pair<std::string, std::string>>& out) const;
    Logger& log(int level);

    // Equality elimination.
    bool check_equalities();
    lbool check_substitute_equalities(const hsh::HashSet<TheoryLit>& split_lits, bool full);
    Equation* get_equation(int c);
    bool eval_to_zero(la::Solver* s, const Equation& e);

    // Branch and bound.
    bool branch_and_bound(const hsh::HashSet<TheoryLit>& split_lits, itp::AtomClassifier* classifier);
    bool get_branch_and_bound_clause(std::vector<const Term_*>* out, bool* extended);
    void build_branch_and_bound_clause_from_var();
    void build_branch_and_bound_clause_from_unsat_proof();
    // False when every defining constraint is an equality: no clause.
    bool build_branch_and_bound_clause_from_defining_constraint();
    const Term_* get_term_for_var(int v);
    bool var_is_good_for_bb(int v);
    bool equation_is_good_for_bb(int v);
    void mark_extended_bb_constraint(const Term_* atom);
    void identify_defining_constraints(la::Solver* solver);
    bool defining_constraints_infeasible();
    bool good_unsat_proof();
    proof::Proof* get_tightening_proof(proof::Proof* p);
    int find_in_tightening_cache(int c) const;

    // The pseudo-random generator: one step, a draw below n, a coin.
    uint64_t random_step();
    uint32_t random_below(uint32_t n);
    bool random_coin();

    bool is_int_var(int v) const;
    bool has_pending_clause() const { return !bb_clause.empty(); }

    // The solver's state, open to its owner and to the tests.
    Configuration::Theory::La* config;
    TermManager* term_manager;
    Logger* logger;
    la::Solver* la_solver;
    la::LinearTermMapper* term_mapper;
    la::ConstraintMapper* constraint_mapper;
    TermMapperFreshVarProvider* fresh_var_provider;
    const TerminationTest* termination_test = nullptr;
    const InterfaceTermChecker* interface_term_checker = nullptr;
    bool proofs_enabled;
    proof::Proof* conflict_proof = nullptr;
    bool conflict_proof_ready = false;
    std::vector<int> nonint_vars;
    hsh::HashMap<int, Equation*> equation_cache;
    hsh::HashMap<int, Equation*> defining_constraints;
    QNumber cut_alpha;
    DiophantineSystem dioph_system;
    int integral_state = 0;
    bool dioph_changed = false;
    int tightened_upto = -1;
    int cuts_countdown = 1;
    int cuts_period = 2;
    DiophantineSystem defining_system;
    std::vector<int> defining_conflict;
    Equation cut_equation;
    QNumber cut_gcd;
    std::vector<const Term_*> bb_clause;
    bool bb_clause_extended = false;
    hsh::HashSet<int> bb_split_constraints;
    hsh::HashSet<int> extended_bb_constraints;
    std::vector<int> conflict_constraints;
    std::vector<QNumber> conflict_coeffs;
    hsh::HashMap<QNumber, const Term_*, Hasher<QNumber>> number_terms;
    hsh::HashMap<int, la::LinearTerm> linear_terms;
    hsh::HashMap<int, int> tightening_cache;
    hsh::HashMap<int, std::vector<int>> tightened_sources;
    // Filled by the internal branch and bound, which this system does not
    // run yet; the integrality test reads it.
    std::vector<std::pair<int, std::vector<int>>> redundant_constraints;
    uint64_t num_eq_conflicts = 0;
    uint64_t num_eq_elim_conflicts = 0;
    uint64_t num_internal_bb_calls = 0;
    uint64_t num_internal_bb_timeouts = 0;
    uint64_t num_internal_bb_conflicts = 0;
    uint64_t num_internal_bb_branches = 0;
    uint64_t num_bb_lemmas = 0;
    uint64_t num_extended_bb_lemmas = 0;
    uint64_t random_state;
    hsh::HashMap<int, std::pair<QNumber, std::vector<QNumber>>> tightening_data;
    hsh::HashMap<proof::Proof*, proof::Proof*> tightening_proofs;

private:
    // The internal branch and bound: >0 an integral model, <0 a conflict,
    // 0 undecided. Not built yet: it always answers 0.
    int internal_bb(const hsh::HashSet<TheoryLit>& split_lits, long limit);
    void record_dioph_conflict();
    // The constraint indices of a simplex's stack, each once, oldest first.
    static std::vector<int> stack_constraints(const la::Solver* s);
    const Term_* sum_term(const la::Equation& e, int skip, bool from_zero);
    const Term_* lit_term(TheoryLit l);
};

} // namespace zolt::laz

#endif
