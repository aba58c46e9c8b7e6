// The standard registrations of the term simplifier: the per-operator
// simplifications in their fixed order.

#include "smt/rewriting/termsimplifications.h"

#include <memory>

namespace zolt {
namespace termsimpl {

namespace {

template <class F>
void add(StdTermSimplifier* s, SymbolTag::tag tag, std::unique_ptr<F> f)
{
    s->register_simplification(tag, f.get());
    f.release();
}

} // namespace

void register_standard_simplifications(TermManager* m, StdTermSimplifier* s)
{
    const Type* R = m->get_real_type();
    const Type* I = m->get_int_type();
    add(s, SymbolTag::AND, std::make_unique<AndSimpl>());
    add(s, SymbolTag::OR, std::make_unique<OrSimpl>());
    add(s, SymbolTag::NOT, std::make_unique<NotSimpl>());
    add(s, SymbolTag::IFF, std::make_unique<IffSimpl>());
    add(s, SymbolTag::ITE, std::make_unique<TermIteSimpl>());
    add(s, SymbolTag::EQ, std::make_unique<EqLeqSimpl>(R, I));
    add(s, SymbolTag::PLUS, std::make_unique<PlusSimpl>());
    add(s, SymbolTag::TIMES, std::make_unique<TimesSimpl>());
    add(s, SymbolTag::DIVIDE, std::make_unique<DivideSimpl>());
    add(s, SymbolTag::FLOOR, std::make_unique<FloorSimpl>());
    add(s, SymbolTag::LEQ, std::make_unique<EqLeqSimpl>(R, I));
    add(s, SymbolTag::INT_MOD_CONGR, std::make_unique<IntModCongrSimpl>());
    add(s, SymbolTag::ARRAY_WRITE, std::make_unique<ArrayWriteSimpl>(m));
    add(s, SymbolTag::UNKNOWN, std::make_unique<UfArgArithSimpl>(m));
    add(s, SymbolTag::ARRAY_READ, std::make_unique<ArrayReadSimpl>(m));
    add(s, SymbolTag::POW, std::make_unique<PowSimpl>());
}

} // namespace termsimpl
} // namespace zolt
