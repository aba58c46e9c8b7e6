#ifndef ZOLT_REWRITING_STDTERMSIMPLIFIER_H
#define ZOLT_REWRITING_STDTERMSIMPLIFIER_H

// The standard term simplifier that a solver instance installs in its term
// manager. For now it simplifies nothing: every application is hash-consed
// as it is.

#include "smt/terms/termmanager.h"

#include <vector>

namespace zolt {

class StdTermSimplifier : public TermSimplifier {
public:
    explicit StdTermSimplifier(TermManager* mgr) : mgr_(mgr) {}

    // Declines constants (null); any other application is returned plainly
    // hash-consed through the manager.
    const Term_* operator()(const Symbol* s, const std::vector<const Term_*>& args) override;

private:
    TermManager* mgr_;
};

} // namespace zolt

#endif
