// Flat interface: the proof of the last unsatisfiable check, exported on
// first request from the search engine's proof into manager-owned nodes:
// input clauses become "clause-hyp" and theory lemmas "theory-lemma" nodes
// over the leaves of their literals, resolution chains "res-chain" nodes
// over their start and antecedents.

#include "smt/api/zoltrix.h"
#include "smt/api/zoltrixrecords.h"
#include "smt/dpll/dpllproof.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/itp/proofmanager.h"

using namespace zolt;
using namespace zolt::flat;

namespace {

struct ProofManagerRecord {
    ProofManagerRecord(TermManager* m, DpllSolver* d, proof::Proof* p) : mgr(m), dpll(d), root(proof::incref(p)) {}
    ~ProofManagerRecord() { proof::release(root); }
    ProofManagerRecord(const ProofManagerRecord&) = delete;
    ProofManagerRecord& operator=(const ProofManagerRecord&) = delete;

    ExternalProof* literal_leaf(dpll::Lit l)
    {
        const Term_* t = dpll->term_of_var(dpll::var(l));
        if (!t) {
            // A variable of the engine's own (a label or a definition).
            t = mgr->get_true_term();
        }
        return pm.get_term_proof(dpll::sign(l) ? mgr->make_not(t) : t);
    }

    ExternalProof* clause_node(const char* rule, const dpll::Clause* c)
    {
        std::vector<ExternalProof*> kids;
        if (c) {
            for (dpll::Lit l : *c) {
                kids.push_back(literal_leaf(l));
            }
        }
        return pm.new_ExternalProof(rule, kids.size(), kids.data());
    }

    // Proof nodes are shared within a proof (a clause used many times), so
    // every node is exported once; chains are walked with an explicit stack
    // because a long search gives deep proofs.
    ExternalProof* build(proof::Proof* top)
    {
        std::vector<std::pair<proof::Proof*, bool>> stack{{top, false}};
        while (!stack.empty()) {
            auto [p, expanded] = stack.back();
            stack.pop_back();
            if (pm.find_in_cache(p)) {
                continue;
            }
            if (auto* hyp = dynamic_cast<dpll::proof::ClauseHyp*>(p)) {
                pm.cache(p, clause_node("clause-hyp", hyp->clause()));
            } else if (auto* lemma = dynamic_cast<dpll::proof::TheoryLemma*>(p)) {
                pm.cache(p, clause_node("theory-lemma", lemma->clause()));
            } else if (auto* chain = dynamic_cast<dpll::proof::BooleanResolutionChain*>(p)) {
                if (!expanded) {
                    stack.emplace_back(p, true);
                    stack.emplace_back(chain->start(), false);
                    for (const auto& step : chain->steps()) {
                        stack.emplace_back(step.second, false);
                    }
                    continue;
                }
                std::vector<ExternalProof*> kids{pm.find_in_cache(chain->start())};
                for (const auto& step : chain->steps()) {
                    kids.push_back(pm.find_in_cache(step.second));
                }
                pm.cache(p, pm.new_ExternalProof("res-chain", kids.size(), kids.data()));
            } else {
                pm.cache(p, pm.new_ExternalProof("clause-hyp", 0, nullptr));
            }
        }
        return pm.find_in_cache(top);
    }

    ProofManager pm;
    TermManager* mgr;
    DpllSolver* dpll;
    proof::Proof* root;
    ExternalProof* built = nullptr;
};

ExternalProof* node(zolt_proof p) { return static_cast<ExternalProof*>(p.impl); }

} // namespace

extern "C" {

zolt_proof_manager zolt_get_proof_manager(zolt_env e)
{
    // The flat convention gives this one no guard: anything but a proof to
    // export is the null handle.
    try {
        Environment* env = rec(e)->instance.get();
        proof::Proof* p = env->get_dpll()->get_unsat_proof();
        if (!p) {
            return zolt_proof_manager{nullptr};
        }
        return zolt_proof_manager{new ProofManagerRecord(env->get_term_manager(), env->get_dpll(), p)};
    } catch (...) {
        return zolt_proof_manager{nullptr};
    }
}

void zolt_destroy_proof_manager(zolt_proof_manager pm) { delete static_cast<ProofManagerRecord*>(pm.impl); }

zolt_proof zolt_get_proof(zolt_proof_manager pm)
{
    auto* r = static_cast<ProofManagerRecord*>(pm.impl);
    if (!r) {
        return zolt_proof{nullptr};
    }
    try {
        if (!r->built) {
            r->built = r->build(r->root);
        }
        return zolt_proof{r->built};
    } catch (...) {
        return zolt_proof{nullptr};
    }
}

size_t zolt_proof_id(zolt_proof p) { return node(p) ? node(p)->id() : 0; }

int zolt_proof_is_term(zolt_proof p) { return node(p) && node(p)->term() ? 1 : 0; }

zolt_term zolt_proof_get_term(zolt_proof p) { return node(p) ? H(node(p)->term()) : zolt_error_term; }

const char* zolt_proof_get_name(zolt_proof p)
{
    return node(p) && !node(p)->term() ? node(p)->rule().c_str() : nullptr;
}

int zolt_proof_get_arity(zolt_proof p) { return node(p) ? static_cast<int>(node(p)->children().size()) : 0; }

zolt_proof zolt_proof_get_child(zolt_proof p, int i)
{
    if (!node(p) || i < 0 || static_cast<std::size_t>(i) >= node(p)->children().size()) {
        return zolt_proof{nullptr};
    }
    return zolt_proof{node(p)->children()[static_cast<std::size_t>(i)]};
}

} // extern "C"
