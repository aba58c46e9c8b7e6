// The pseudo-Boolean manager.

#include "smt/opt/pbmanager.h"

#include "smt/terms/utils/exception.h"

namespace zolt::opt {

void PBManager::assert_soft_formula(const Term_*, const Term_*, const std::string&) {
  throw Exception("unimplemented: soft formulas");
}

}  // namespace zolt::opt
