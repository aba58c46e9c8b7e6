#ifndef ZOLT_ITP_CLASSIFIER_H
#define ZOLT_ITP_CLASSIFIER_H

// The classifier of atoms by interpolation group. For now it holds the
// group of the formulas being asserted, which the constraint encoder writes
// into the names of the constants it makes, and the calls through which the
// theory manager groups lemma atoms and classifies equalities; their
// classification proper comes with interpolation.

#include <vector>

namespace zolt {
class Term_;
}

namespace zolt::itp {

class AtomClassifier {
public:
    AtomClassifier() = default;
    virtual ~AtomClassifier();

    // The group of the formulas being asserted; -1 when there is none.
    int get_current_group() const { return current_group_; }
    void set_current_group(int group) { current_group_ = group; }

    // The ascending groups in which the term is pure.
    virtual std::vector<int> get_compatible_groups(const Term_* /*t*/, bool /*flag*/) { return {}; }
    virtual bool are_compatible(const Term_* /*a*/, const Term_* /*b*/, bool /*flag*/) { return false; }
    // 1 B-pure, else 0 A-pure, else 2.
    virtual int get_term_status(const Term_* /*t*/) { return 2; }
    virtual void add_atom(int /*var*/, int /*group*/) {}
    virtual void add_atom_to_same_groups(int /*var*/, int /*other*/) {}

private:
    int current_group_ = -1;
};

} // namespace zolt::itp

#endif
