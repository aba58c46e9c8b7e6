#ifndef ZOLT_ITP_THEORYATOMCLASSIFIER_H
#define ZOLT_ITP_THEORYATOMCLASSIFIER_H

// The classification of atoms for one interpolation query, and the map of
// equalities whose proofs were split through a middle term. Until
// interpolation lands, an atom is A-local or B-local by what was added as
// such (common when added as both, mixed when never added).

#include "smt/terms/utils/hashtable.h"

namespace zolt {
class Term_;
class TermManager;
} // namespace zolt

namespace zolt::itp {

enum { A_LOCAL = 0, B_LOCAL = 1, AB_COMMON = 2, AB_MIXED = 3 };

class TheoryAtomClassifier {
public:
    virtual ~TheoryAtomClassifier() = default;

    virtual void add_atom(int var) { vars_.insert(var); }
    virtual void add_A_atom(const Term_* t) { a_.insert(t); }
    virtual void add_B_atom(const Term_* t) { b_.insert(t); }
    virtual int classify_atom(const Term_* t) { return classify(t, false); }
    virtual int classify(const Term_* t, bool /*flag*/) const
    {
        const bool in_a = a_.count(t) != 0, in_b = b_.count(t) != 0;
        return in_a && in_b ? AB_COMMON : in_a ? A_LOCAL : in_b ? B_LOCAL : AB_MIXED;
    }
    virtual bool is_A_colorable(int status) const { return status == A_LOCAL || status == AB_COMMON; }
    virtual bool is_B_colorable(int status) const { return status == B_LOCAL || status == AB_COMMON; }
    bool has_atom(int var) const { return vars_.count(var) != 0; }

private:
    hsh::HashSet<int> vars_;
    hsh::HashSet<const Term_*> a_, b_;
};

// An equality split by its prover: the A part proves t1 = t3, the B part
// t2 = t3.
struct EqItpInfo {
    const Term_* t1 = nullptr;
    const Term_* t2 = nullptr;
    const Term_* t3 = nullptr;
};

class EqItpMap {
public:
    using Map = hsh::HashMap<const Term_*, EqItpInfo>;

    explicit EqItpMap(TermManager* mgr) : mgr_(mgr) {}
    void set_classifier(TheoryAtomClassifier* c) { classifier_ = c; }
    TheoryAtomClassifier* get_classifier() const { return classifier_; }
    TermManager* get_term_manager() const { return mgr_; }

    // Keeps an existing entry.
    void insert(const Term_* eq, const EqItpInfo& info) { map_.insert(std::make_pair(eq, info)); }
    const EqItpInfo* find(const Term_* eq) const
    {
        auto it = map_.find(eq);
        return it == map_.end() ? nullptr : &it->second;
    }
    void erase(const Term_* eq) { map_.erase(eq); }
    std::size_t size() const { return map_.size(); }
    Map::const_iterator begin() const { return map_.begin(); }
    Map::const_iterator end() const { return map_.end(); }

private:
    TermManager* mgr_;
    TheoryAtomClassifier* classifier_ = nullptr;
    Map map_;
};

} // namespace zolt::itp

#endif
