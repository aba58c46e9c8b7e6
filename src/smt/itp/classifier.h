#ifndef ZOLT_ITP_CLASSIFIER_H
#define ZOLT_ITP_CLASSIFIER_H

// The classifier of atoms by interpolation group. For now it only holds the
// group of the formulas being asserted, which the constraint encoder writes
// into the names of the constants it makes.

namespace zolt::itp {

class AtomClassifier {
public:
    AtomClassifier() = default;
    virtual ~AtomClassifier();

    // The group of the formulas being asserted; -1 when there is none.
    int get_current_group() const { return current_group_; }
    void set_current_group(int group) { current_group_ = group; }

private:
    int current_group_ = -1;
};

} // namespace zolt::itp

#endif
