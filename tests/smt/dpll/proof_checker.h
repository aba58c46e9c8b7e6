// A resolution checker for the engine's proofs: replays every chain from
// its leaves and reports the clause a proof derives, with the leaves it
// met, so that tests check an unsat proof down to its hypotheses, theory
// lemmas and assumptions.
#ifndef TELD_TESTS_SMT_DPLL_PROOF_CHECKER_H
#define TELD_TESTS_SMT_DPLL_PROOF_CHECKER_H

#include "smt/dpll/dpllproof.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace proof_check {

using zolt::dpll::Lit;
using LitSet = std::set<Lit>;

struct Replay {
    std::string error; // empty while every step is a valid resolution
    std::vector<LitSet> hyps, assumptions, lemmas, allsat;
    std::map<const zolt::proof::Proof*, LitSet> memo;

    static LitSet lits_of(const zolt::dpll::Clause* c) { return LitSet(c->begin(), c->end()); }

    LitSet derive(const zolt::proof::Proof* p)
    {
        namespace dp = zolt::dpll::proof;
        if (!p) {
            error = "null proof";
            return {};
        }
        auto it = memo.find(p);
        if (it != memo.end()) {
            return it->second;
        }
        LitSet out;
        if (auto a = dynamic_cast<const dp::AssumptionHyp*>(p)) {
            out = lits_of(a->clause());
            assumptions.push_back(out);
        } else if (auto n = dynamic_cast<const zolt::proof::AllSatNewClause*>(p)) {
            out = lits_of(n->clause());
            allsat.push_back(out);
        } else if (auto h = dynamic_cast<const dp::ClauseHyp*>(p)) {
            out = lits_of(h->clause());
            hyps.push_back(out);
        } else if (auto l = dynamic_cast<const dp::TheoryLemma*>(p)) {
            out = lits_of(l->clause());
            if (!l->theory_proof()) {
                error = "theory lemma without theory proof";
            }
            lemmas.push_back(out);
        } else if (auto c = dynamic_cast<const dp::BooleanResolutionChain*>(p)) {
            out = derive(c->start());
            for (const auto& step : c->steps()) {
                const LitSet ant = derive(step.second);
                const Lit pivot = step.first;
                if (!ant.count(pivot) || !out.count(zolt::dpll::neg(pivot))) {
                    error = "bad pivot " + std::to_string(pivot);
                    return {};
                }
                out.erase(zolt::dpll::neg(pivot));
                for (Lit q : ant) {
                    if (q != pivot) {
                        out.insert(q);
                    }
                }
            }
        } else {
            error = "unknown proof node";
        }
        memo[p] = out;
        return out;
    }
};

} // namespace proof_check

#endif
