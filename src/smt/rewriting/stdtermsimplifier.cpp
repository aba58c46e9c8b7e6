#include "smt/rewriting/stdtermsimplifier.h"

namespace zolt {

const Term_* StdTermSimplifier::operator()(const Symbol* s, const std::vector<const Term_*>& args)
{
    if (args.empty()) {
        return nullptr;
    }
    return mgr_->do_make_term(s, args);
}

} // namespace zolt
