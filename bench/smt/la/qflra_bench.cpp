// QF_LRA benchmark: the CDCL engine with the theory manager and the LA
// theory solver on two families, and z3 on the same problems written as
// SMT-LIB 2 under logic ALL, since the printer writes integral numerals
// without a decimal point (timed once per benchmark as a child process,
// best of three, less z3's time on an empty script). The families: lra_diamond(n),
// unsatisfiable, n diamonds (x_i < y_i & y_i < x_i+1) | (x_i < z_i & z_i <
// x_i+1) with x_n <= x_0; and random clauses of three linear literals over
// n real variables with small coefficients (fixed seeds). The last argument
// is theory.la.deduction_enabled.
//
//   bench/smt/la/run.sh build/bench-la/bench/bench_smt_la_qflra [--benchmark_min_time=1]

#include "smt/api/configuration.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"
#include "smt/smtlib/smtlibtermprinter.h"
#include "smt/terms/termmanager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using zolt::Term_;
using zolt::TermManager;

// A problem is a conjunction of clauses, each literal an atom paired with its polarity, where
// false stands for the negated atom. The atoms are bare pointers to terms made by m, so the
// clauses are used only together with this object.
struct LraProblem {
    TermManager m;
    std::vector<std::vector<std::pair<const Term_*, bool>>> clauses;

    const Term_* var(const std::string& n) { return m.make_constant(m.make_symbol(n, m.get_real_type())); }
    // a < b as not (b <= a).
    std::pair<const Term_*, bool> lt(const Term_* a, const Term_* b) { return {m.make_leq(b, a), false}; }
};

// Each diamond forces x_i < x_i+1 whichever side holds, so the chain gives x_0 < x_n and the last
// clause contradicts it. The result has 4n + 1 clauses, 25 for n = 6.
void lra_diamond(LraProblem& p, int n)
{
    std::vector<const Term_*> x;
    for (int i = 0; i <= n; ++i) {
        x.push_back(p.var(std::string("x").append(std::to_string(i))));
    }
    for (int i = 0; i < n; ++i) {
        const Term_* y = p.var(std::string("y").append(std::to_string(i)));
        const Term_* z = p.var(std::string("z").append(std::to_string(i)));
        const auto a = p.lt(x[i], y);
        const auto b = p.lt(y, x[i + 1]);
        const auto c = p.lt(x[i], z);
        const auto d = p.lt(z, x[i + 1]);
        // The disjunction (a & b) | (c & d) distributed into clauses: (a | c), (a | d), (b | c),
        // (b | d). No auxiliary variable is needed, and each atom occurs in two clauses.
        p.clauses.push_back({a, c});
        p.clauses.push_back({a, d});
        p.clauses.push_back({b, c});
        p.clauses.push_back({b, d});
    }
    p.clauses.push_back({{p.m.make_leq(x[n], x[0]), true}});
}

// Writes 4n clauses of three literals, so n = 10 gives 40 clauses. Everything is drawn from one
// generator, so adding, removing or reordering a draw changes all later clauses of the problem.
void random_lra(LraProblem& p, int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<const Term_*> x;
    for (int i = 0; i < n; ++i) {
        x.push_back(p.var(std::string("x").append(std::to_string(i))));
    }
    auto atom = [&]() -> const Term_* {
        for (;;) {
            const Term_* sum = nullptr;
            for (int k = 0; k < 3; ++k) {
                // Coefficients run from -3 to 3. A zero drops the monomial without drawing a
                // variable, and the same variable may be drawn twice, so an atom can have fewer
                // than three variables.
                const long c = static_cast<long>(rng() % 7) - 3;
                if (c != 0) {
                    const Term_* prod = p.m.make_times(p.m.make_number(static_cast<int>(c)), x[rng() % x.size()]);
                    sum = sum ? p.m.make_plus(sum, prod) : prod;
                }
            }
            // All three coefficients came out zero, so there is no sum to compare and the atom is
            // drawn afresh.
            if (!sum) {
                continue;
            }
            const Term_* k = p.m.make_number(static_cast<int>(rng() % 11) - 5);
            // The constant lies in -5..5. Five of six residues give an inequality, the remaining
            // one an equality.
            const Term_* a = rng() % 6 ? p.m.make_leq(sum, k) : p.m.make_equal(sum, k);
            // Monomials over one variable can cancel, as in 2x - 2x <= 1, and the term manager may
            // then return a plain truth value. Such a result is no linear atom and is drawn again.
            if (a != p.m.get_true_term() && a != p.m.get_false_term()) {
                return a;
            }
        }
    };
    const int nclauses = 4 * n;
    for (int i = 0; i < nclauses; ++i) {
        std::vector<std::pair<const Term_*, bool>> c;
        for (int j = 0; j < 3; ++j) {
            // A braced list is evaluated left to right, so the draws for the atom come before the
            // draw for its polarity.
            c.push_back({atom(), rng() % 2 == 0});
        }
        p.clauses.push_back(c);
    }
}

void build(LraProblem& p, int family, int n)
{
    if (family == 0) {
        lra_diamond(p, n);
    } else {
        // The seed depends on the size alone, so repeated calls with equal arguments build the
        // same problem. The comparison with z3 relies on this.
        random_lra(p, n, 98u + static_cast<unsigned>(n));
    }
}

// Loads the clauses into a fresh engine and returns whether they are satisfiable. The theory
// manager is attached before the first proxy is made, and cfg is declared first so that it
// outlives the engine and the manager that hold pointers to it.
bool solve(LraProblem& p, bool deduction)
{
    zolt::Configuration cfg;
    cfg.theory.la.deduction_enabled = deduction;
    zolt::DpllSolver engine(&cfg.dpll, &p.m);
    zolt::TheoryManager tm(&cfg.theory, &p.m, &engine);
    engine.set_theory_manager(&tm);
    // Maps each atom to its Boolean variable, so an atom found in several clauses gets one proxy
    // and all its occurrences share a truth value.
    std::map<const Term_*, int> var;
    for (const auto& c : p.clauses) {
        std::vector<zolt::dpll::Lit> lits;
        for (const auto& l : c) {
            auto it = var.find(l.first);
            if (it == var.end()) {
                int v = -1;
                engine.make_proxy(l.first, &v);
                it = var.insert({l.first, v}).first;
            }
            // The second argument of mk_lit is the sign, true for a negated literal, hence the
            // inverted polarity.
            lits.push_back(zolt::dpll::mk_lit(it->second, !l.second));
        }
        engine.add_clause_inplace(lits);
    }
    return engine.solve();
}

// Folds the clauses into one formula. The true and false terms only mark an empty conjunction or
// disjunction and are replaced by the first operand, so they do not end up as extra operands in
// the script.
std::string smtlib(LraProblem& p)
{
    const Term_* f = p.m.get_true_term();
    for (const auto& c : p.clauses) {
        const Term_* d = p.m.get_false_term();
        for (const auto& l : c) {
            const Term_* a = l.second ? l.first : p.m.make_not(l.first);
            d = d == p.m.get_false_term() ? a : p.m.make_or(d, a);
        }
        f = f == p.m.get_true_term() ? d : p.m.make_and(f, d);
    }
    std::ostringstream text;
    zolt::SmtLib2TermPrinter printer(&p.m, nullptr, std::string(), std::string(), false);
    printer.print_formula(text, f);
    return std::string("(set-logic ALL)\n").append(text.str()).append("(check-sat)\n(exit)\n");
}

// Wall time of z3 on the script, best of three, in seconds.
double lra_z3_seconds(const std::string& script, std::string* answer)
{
    char path[] = "/tmp/teld_qflra_XXXXXX";
    // mkstemp replaces the X characters in path and creates the file. Its descriptor is closed at
    // once because the script is written through a stream opened by name.
    const int fd = mkstemp(path);
    if (fd < 0) {
        return -1;
    }
    close(fd);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before z3 reads it.
    std::ofstream(path) << script;
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        FILE* out = popen(std::string("/usr/bin/z3 -smt2 ").append(path).c_str(), "r");
        if (!out) {
            break;
        }
        char buf[64] = {0};
        // Only the first output line is kept, which holds the verdict and its newline. pclose then
        // waits for the child, so the measured time includes its exit.
        const bool got = std::fgets(buf, sizeof buf, out) != nullptr;
        pclose(out);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, s);
        if (answer && got) {
            *answer = std::string(buf);
        }
    }
    std::remove(path);
    return best;
}

double lra_z3_startup()
{
    // Measured on the first call and reused by every later benchmark in the process.
    static const double s = lra_z3_seconds("(exit)\n", nullptr);
    return s;
}

void BM_QfLra(benchmark::State& st)
{
    const int family = static_cast<int>(st.range(0));
    const int n = static_cast<int>(st.range(1));
    const bool deduction = st.range(2) != 0;
    bool sat = false;
    for (auto _ : st) {
        LraProblem p;
        build(p, family, n);
        sat = solve(p, deduction);
        benchmark::DoNotOptimize(sat);
    }
    // The problems of the timed loop are gone by now, so the same one is built again for the
    // script, outside the timing.
    LraProblem p;
    build(p, family, n);
    std::string answer;
    const double z3 = lra_z3_seconds(smtlib(p), &answer) - lra_z3_startup();
    // The prefix test accepts "sat" with its newline but not "unsat", where the word starts at
    // position 2. An empty answer means that z3 gave no output or could not be run, and is
    // reported as an error too.
    if ((answer.rfind("sat", 0) == 0) != sat || answer.empty()) {
        st.SkipWithError(std::string("z3 answered ").append(answer).c_str());
        return;
    }
    st.counters["sat"] = sat ? 1 : 0;
    st.counters["z3_ms"] = z3 * 1e3;
    st.counters["clauses"] = static_cast<double>(p.clauses.size());
}

} // namespace

// (family, size, deduction): family 0 the diamonds, 1 random clauses.
BENCHMARK(BM_QfLra)
    ->Args({0, 6, 1})->Args({0, 10, 1})->Args({0, 10, 0})
    ->Args({1, 10, 1})->Args({1, 20, 1})->Args({1, 40, 1})->Args({1, 40, 0})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
