// The attributes of an objective command.

#include "smt/smtlib/optattributes.h"

namespace zolt::opt {

void OptAttributes::reset() {
  weight_ = nullptr;
  id_.clear();
  signed_ = false;
}

}  // namespace zolt::opt
