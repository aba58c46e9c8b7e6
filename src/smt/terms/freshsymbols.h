#ifndef ZOLT_PREPROCESSING_FRESHSYMBOLS_H
#define ZOLT_PREPROCESSING_FRESHSYMBOLS_H

// The private path by which a preprocessing component declares the symbols it
// makes for itself. Asked again for a name it made, it hands back the same
// symbol; a name that someone else declared first is never taken over, since
// the component's constant would then stand for the user's symbol: the
// symbol gets an unused variant of the name instead.

#include "smt/terms/termmanager.h"

#include <string>
#include <unordered_map>

namespace zolt {

class FreshSymbols {
 public:
  const Symbol* get(TermManager* mgr, const std::string& name, const Type* type);
  const Term_* get_constant(TermManager* mgr, const std::string& name, const Type* type) {
    return mgr->make_constant(get(mgr, name, type));
  }

 private:
  std::unordered_map<std::string, const Symbol*> made_;
};

}  // namespace zolt

#endif
