#ifndef ZOLT_ITP_CLASSIFIER_H
#define ZOLT_ITP_CLASSIFIER_H

// The classifier of atoms by interpolation group. For now it holds the
// group of the formulas being asserted, which the constraint encoder writes
// into the names of the constants it makes, the symbols each group's atoms
// use (registered by atom term until atoms are registered by SAT variable),
// the groups in which a term is pure, and the calls through which the
// theory manager groups lemma atoms and classifies equalities; the rest of
// their classification comes with interpolation.

#include "smt/terms/utils/hashtable.h"

#include <vector>

namespace zolt {
class Term_;
class Symbol;
class TermManager;
}

namespace zolt::itp {

class AtomClassifier {
public:
    AtomClassifier() = default;
    // With a term manager, interpreted symbols never make a term impure.
    explicit AtomClassifier(const TermManager* mgr) : mgr_(mgr) {}
    virtual ~AtomClassifier();

    // A new, empty group; its index.
    int new_group_index();
    // Counts the symbols of the atom's term in group g (the current group
    // when g < 0); groups up to g are made as needed.
    void add_atom_term(const Term_* atom, int g);
    std::size_t num_groups() const { return groups_.size(); }

    // The group of the formulas being asserted; -1 when there is none.
    int get_current_group() const { return current_group_; }
    void set_current_group(int group) { current_group_ = group; }

    // The ascending groups whose symbols hold every symbol of the term
    // (interpreted ones aside unless strict).
    virtual std::vector<int> get_compatible_groups(const Term_* t, bool strict);
    virtual bool are_compatible(const Term_* /*a*/, const Term_* /*b*/, bool /*flag*/) { return false; }
    // 1 B-pure, else 0 A-pure, else 2.
    virtual int get_term_status(const Term_* /*t*/) { return 2; }
    virtual void add_atom(int /*var*/, int /*group*/) {}
    virtual void add_atom_to_same_groups(int /*var*/, int /*other*/) {}

private:
    bool term_is_pure(const Term_* t, const hsh::HashMap<const Symbol*, unsigned>& symbols, bool strict) const;

    int current_group_ = -1;
    const TermManager* mgr_ = nullptr;
    // Per group: each symbol with the number of registrations using it.
    std::vector<hsh::HashMap<const Symbol*, unsigned>> groups_;
};

} // namespace zolt::itp

#endif
