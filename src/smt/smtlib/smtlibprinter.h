/*
 * Declares a printer of terms in two layers: the base class does the writing through print_atom
 * and its protected helpers, and the derived class adds stored settings without changing how a
 * term is written. Both hold the term manager by plain pointer and do not delete it.
 */
#ifndef ZOLT_SMTLIB_SMTLIBPRINTER_H
#define ZOLT_SMTLIB_SMTLIBPRINTER_H

// SMT-LIB 2 text of terms.

#include "smt/terms/termmanager.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

// Printer settings; a null configuration means the defaults.
struct SmtLibPrinterConfig;

class SmtLibTermPrinter {
public:
    class error : public Exception {
    public:
        explicit error(const std::string& msg) : Exception(msg) {}
    };

    explicit SmtLibTermPrinter(TermManager* mgr);
    virtual ~SmtLibTermPrinter();
    SmtLibTermPrinter(const SmtLibTermPrinter&) = delete;
    SmtLibTermPrinter& operator=(const SmtLibTermPrinter&) = delete;

    // Writes the text of t onto out, with nothing before or after it.
    void print_atom(std::ostream& out, const Term_* t, bool toplevel);

protected:
    void print_symbol_name(std::ostream& out, const char* name) const;
    void print_type(std::ostream& out, const Type* t) const;
    // Returns whether it wrote the name; on false the stream is untouched and the caller must
    // write it.
    bool print_builtin_head(std::ostream& out, const Symbol* s) const;

    TermManager* mgr_;
};

class SmtLib2TermPrinter : public SmtLibTermPrinter {
public:
    using Definitions = hsh::HashMap<const Term_*, std::vector<std::pair<std::string, std::string>>>;

    SmtLib2TermPrinter(TermManager* mgr, const SmtLibPrinterConfig* config, const std::string& prefix,
                       const std::string& suffix, bool flag, const Definitions* defs);
    ~SmtLib2TermPrinter() override;

private:
    std::string prefix_;
    std::string suffix_;
    bool flag_;
    // Kept as a pointer, not copied, so the map stays the caller's.
    const Definitions* defs_;
};

} // namespace zolt

#endif
