// Test oracle shared by the SMT theory tests: conjunctions of literals
// written as one SMT-LIB 2 script (each in its own push/pop scope, printed
// with the solver's own term printer) and answered by z3 or cvc5 in one
// process.
#ifndef TELD_TESTS_SMT_EUF_SMT_ORACLE_H
#define TELD_TESTS_SMT_EUF_SMT_ORACLE_H

#include "smt/smtlib/smtlibtermprinter.h"
#include "smt/terms/termmanager.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace smt_oracle {

using zolt::Term_;
using zolt::TermManager;

// A literal: an atom and its polarity.
typedef std::pair<const Term_*, bool> Lit;

class Oracle {
public:
    explicit Oracle(TermManager& m) : m_(m) {}

    // Queues the question "is the conjunction of lits satisfiable?" and
    // returns its index in the answers of run().
    std::size_t add(const std::vector<Lit>& lits)
    {
        const Term_* f = m_.get_true_term();
        for (const Lit& l : lits) {
            const Term_* a = l.second ? l.first : m_.make_not(l.first);
            f = f == m_.get_true_term() ? a : m_.make_and(f, a);
        }
        std::ostringstream text;
        zolt::SmtLib2TermPrinter printer(&m_, nullptr);
        printer.print_formula(text, f);
        script_ += "(push 1)\n" + text.str() + "(check-sat)\n(pop 1)\n";
        return count_++;
    }

    std::size_t size() const { return count_; }
    const std::string& script() const { return script_; }

    // Runs "z3" or "cvc5" on the queued questions: one answer per question
    // ("sat", "unsat", "unknown"), or fewer lines and the error text when
    // the solver failed.
    std::vector<std::string> run(const std::string& solver = "z3") const
    {
        char path[] = "/tmp/teld_smt_oracle_XXXXXX";
        int fd = mkstemp(path);
        if (fd < 0) {
            return {"mkstemp failed"};
        }
        close(fd);
        std::ofstream(path) << "(set-option :print-success false)\n" << script_ << "(exit)\n";
        std::string cmd = solver == "cvc5" ? "/usr/bin/cvc5 --incremental --lang smt2 " : "/usr/bin/z3 -smt2 -T:60 ";
        std::vector<std::string> out;
        if (FILE* p = popen((cmd + path + " 2>&1").c_str(), "r")) {
            char buf[4096];
            while (std::fgets(buf, sizeof buf, p)) {
                std::string line(buf);
                while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
                    line.pop_back();
                }
                out.push_back(line);
            }
            pclose(p);
        }
        unlink(path);
        return out;
    }

private:
    TermManager& m_;
    std::string script_;
    std::size_t count_ = 0;
};

} // namespace smt_oracle

#endif
