// The classifier of atoms by interpolation group.

#include "smt/itp/classifier.h"

namespace zolt::itp {

AtomClassifier::~AtomClassifier() = default;

} // namespace zolt::itp
