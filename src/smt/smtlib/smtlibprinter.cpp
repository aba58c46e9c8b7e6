/*
 * Writes a term as SMT-LIB 2 text straight onto the caller's stream. print_atom walks the term
 * with a work list and sorts each node into numeral, quantifier or other symbol. For a name it
 * asks print_builtin_head first, which writes nothing and answers false unless the name starts
 * with a backquote; print_symbol_name then writes it, quoted if needed. Nothing is remembered from
 * one call to the next.
 */
#include "smt/smtlib/smtlibprinter.h"

#include <cctype>
#include <cstring>

namespace zolt {

namespace {

// Accepts what may stand without bars: x!1 passes, while 1x, a name with a space and the empty
// name do not. The loop stops at the terminator, which matters because strchr would count a null
// character as found.
bool is_simple_symbol(const char* name)
{
    if (!*name || std::isdigit(static_cast<unsigned char>(*name))) {
        return false;
    }
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c) && !std::strchr("~!@$%^&*_-+=<>.?/", c)) {
            return false;
        }
    }
    return true;
}

// A null result means the tag has no spelling of its own here, and print_builtin_head then derives
// the text from the symbol's name.
const char* builtin_name(SymbolTag::tag tag)
{
    switch (tag) {
    case SymbolTag::TRUE:
        return "true";
    case SymbolTag::FALSE:
        return "false";
    case SymbolTag::AND:
        return "and";
    case SymbolTag::OR:
        return "or";
    case SymbolTag::NOT:
        return "not";
    // SMT-LIB 2 has no separate connective for equivalence, so both tags share the equality sign.
    case SymbolTag::IFF:
    case SymbolTag::EQ:
        return "=";
    case SymbolTag::PLUS:
        return "+";
    case SymbolTag::TIMES:
        return "*";
    case SymbolTag::DIVIDE:
        return "/";
    case SymbolTag::FLOOR:
        return "to_int";
    case SymbolTag::LEQ:
        return "<=";
    case SymbolTag::ITE:
        return "ite";
    case SymbolTag::PI:
        return "pi";
    case SymbolTag::EXP:
        return "exp";
    case SymbolTag::SIN:
        return "sin";
    case SymbolTag::LOG:
        return "log";
    case SymbolTag::POW:
        return "pow";
    case SymbolTag::ASIN:
        return "asin";
    case SymbolTag::FORALL:
        return "forall";
    case SymbolTag::EXISTS:
        return "exists";
    default:
        return nullptr;
    }
}

// SMT-LIB numerals carry no sign and no fraction bar, so both become applications: -3/4 is written
// (- (/ 3 4)).
void print_number(std::ostream& out, const QNumber& q)
{
    std::string text = q.to_str();
    bool negative = !text.empty() && text[0] == '-';
    if (negative) {
        text.erase(0, 1);
        out << "(- ";
    }
    std::size_t slash = text.find('/');
    if (slash == std::string::npos) {
        out << text;
    } else {
        out << "(/ " << text.substr(0, slash) << ' ' << text.substr(slash + 1) << ')';
    }
    if (negative) {
        out << ')';
    }
}

} // namespace

SmtLibTermPrinter::SmtLibTermPrinter(TermManager* mgr) : mgr_(mgr) {}

SmtLibTermPrinter::~SmtLibTermPrinter() = default;

void SmtLibTermPrinter::print_symbol_name(std::ostream& out, const char* name) const
{
    if (is_simple_symbol(name)) {
        out << name;
        return;
    }
    out << '|';
    for (const char* p = name; *p; ++p) {
        // The two characters a quoted symbol may not hold.
        if (*p != '|' && *p != '\\') {
            out << *p;
        }
    }
    out << '|';
}

// A composite sort must not go through print_symbol_name, which would put bars around its spaces
// and parentheses as if it were one name.
void SmtLibTermPrinter::print_type(std::ostream& out, const Type* t) const
{
    if (t->is_simple()) {
        print_symbol_name(out, t->get_name().c_str());
    } else {
        out << t->to_str();
    }
}

bool SmtLibTermPrinter::print_builtin_head(std::ostream& out, const Symbol* s) const
{
    const char* name = s->get_name();
    if (name[0] != '`') {
        return false;
    }
    if (const char* smt = builtin_name(mgr_->get_tag(s))) {
        out << smt;
    } else {
        std::string bare(name + 1);
        if (!bare.empty() && bare.back() == '`') {
            bare.pop_back();
        }
        print_symbol_name(out, bare.c_str());
    }
    return true;
}

void SmtLibTermPrinter::print_atom(std::ostream& out, const Term_* t, bool)
{
    // Iterative, so that deep terms cannot exhaust the stack: an entry is a
    // term still to write, or (term null) a text to write after arguments.
    struct Item {
        const Term_* term;
        const char* text;
    };
    // A subterm with several parents is written again at each of them, so the text can be much
    // longer than the number of distinct terms suggests.
    std::vector<Item> todo{{t, nullptr}};
    while (!todo.empty()) {
        Item item = todo.back();
        todo.pop_back();
        if (!item.term) {
            out << item.text;
            continue;
        }
        const Term_* u = item.term;
        const Symbol* s = u->get_symbol();
        QNumber value;
        if (s->get_arity() == 0) {
            // is_number also holds for constants of other sorts, such as bit-vectors; those must
            // not come out as plain numerals and are written by name.
            if (mgr_->is_number(s, &value) && (s->get_output_type() == mgr_->get_int_type() ||
                                                s->get_output_type() == mgr_->get_real_type())) {
                print_number(out, value);
            } else if (!print_builtin_head(out, s)) {
                print_symbol_name(out, s->get_name());
            }
            continue;
        }
        out << '(';
        // A quantifier binds one variable, child 0, over the body in child 1, so a block of
        // several variables comes out as nested quantifiers.
        if (mgr_->is_quantifier(s)) {
            out << (mgr_->is_forall(s) ? "forall ((" : "exists ((");
            print_symbol_name(out, u->get_child(0)->get_symbol()->get_name());
            out << ' ';
            print_type(out, u->get_child(0)->get_symbol()->get_output_type());
            out << ")) ";
            todo.push_back({nullptr, ")"});
            todo.push_back({u->get_child(1), nullptr});
            continue;
        }
        if (!print_builtin_head(out, s)) {
            print_symbol_name(out, s->get_name());
        }
        // The list is popped from the back, so everything is pushed in reverse. For f(a, b) it
        // receives ), b, space, a, space, which comes out as " a b)".
        todo.push_back({nullptr, ")"});
        for (std::size_t i = u->get_arity(); i-- > 0;) {
            todo.push_back({u->get_child(i), nullptr});
            todo.push_back({nullptr, " "});
        }
    }
}

SmtLib2TermPrinter::SmtLib2TermPrinter(TermManager* mgr, const SmtLibPrinterConfig*, const std::string& prefix,
                                       const std::string& suffix, bool flag, const Definitions* defs)
    : SmtLibTermPrinter(mgr), prefix_(prefix), suffix_(suffix), flag_(flag), defs_(defs)
{
}

SmtLib2TermPrinter::~SmtLib2TermPrinter() = default;

} // namespace zolt
