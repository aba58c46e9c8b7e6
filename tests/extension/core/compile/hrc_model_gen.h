// Random hierarchical models of the model language: a main module over two
// levels of module instances with parameters, booleans, ranges,
// enumerations, arrays, input and frozen variables, defines, assignments
// and (unless every state must keep a successor) constraints and fairness.
#ifndef TELD_TESTS_EXTENSION_CORE_COMPILE_HRC_MODEL_GEN_H
#define TELD_TESTS_EXTENSION_CORE_COMPILE_HRC_MODEL_GEN_H

#include <random>
#include <string>
#include <vector>

#include "teld_test_join.h"

class HrcModelGen {
 public:
  // total: only assignments, no INIT, INVAR or TRANS constraints and no
  // fairness, so that every state has a successor and the properties of a
  // set of symbols depend on the symbols' cone alone.
  // depth: the levels of instances below main (1 or 2).
  HrcModelGen(unsigned seed, bool total, int depth = 2) : rng_(seed), total_(total), depth_(depth) {}

  std::string model() {
    std::string text;
    for (int level = depth_; level >= 0; --level) text += module(level);
    return text;
  }

  // Atoms a formula over the given symbols may read (the symbols are names
  // of main or of its instances, as module() declares them).
  static std::vector<std::string> atoms_of(const std::string& symbol) {
    if (symbol.size() >= 2 && symbol.compare(symbol.size() - 2, 2, ".r") == 0)
      return {symbol + " = 1", symbol + " < 2"};
    if (symbol == "r") return {"r = 1", "r < 2"};
    if (symbol.size() >= 2 && symbol.compare(symbol.size() - 2, 2, "en") == 0)
      return {symbol + " = lo", symbol + " = hi"};
    if (symbol.size() >= 3 && symbol.compare(symbol.size() - 3, 3, "arr") == 0) return {symbol + "[0]", symbol + "[1]"};
    return {symbol};
  }
  // The symbols declared by module() at a level, by their local names.
  std::vector<std::string> symbols_at(int level) const {
    std::vector<std::string> s = {"x", "r", "en", "arr", "d", "f"};
    if (level < depth_) s.push_back("i");
    return s;
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool coin() { return pick(2) == 1; }

 private:
  // Boolean atoms of a module at a level; inputs only where next-state
  // expressions read them.
  // Two instances in main, one in the modules below: the machines stay
  // small enough for BDDs of their whole transition relation.
  static std::vector<const char*> children(int level) {
    if (level == 0) return {"c0", "c1"};
    return {"c0"};
  }

  // Actual parameters read no define and nothing of the instances: a
  // define of an instance reads its parameters, so either could close a
  // cycle of definitions.
  std::vector<std::string> atoms(int level, bool with_input, bool actual = false) {
    std::vector<std::string> a = {"x", "r = 2", "r < 3", "en = mid", "arr[0]", "arr[1]", "f"};
    if (!actual) a.push_back("d");
    if (level > 0) {
      a.push_back("a");
      a.push_back("b");
    }
    if (level < depth_ && !actual) {
      for (const char* c : children(level)) {
        a.push_back(std::string(c) + ".x");
        a.push_back(std::string(c) + ".d");
        a.push_back(std::string(c) + ".r = 1");
      }
      if (with_input) a.push_back("i");
    }
    return a;
  }
  std::string expr(int level, int depth, bool with_input, bool with_define = true, bool actual = false) {
    std::vector<std::string> a = atoms(level, with_input, actual);
    if (!with_define) std::erase(a, std::string("d"));
    if (depth == 0 || pick(3) == 0) {
      const std::string& atom = a[pick((int)a.size())];
      return coin() ? "!(" + atom + ")" : atom;
    }
    static const char* const ops[] = {" & ", " | ", " -> ", " xor "};
    const char* op = ops[pick(4)];
    return teld_join({"(", expr(level, depth - 1, with_input, with_define, actual), op,
                      expr(level, depth - 1, with_input, with_define, actual), ")"});
  }

  std::string module(int level) {
    std::string t;
    t += level == 0 ? "MODULE main\n" : "MODULE m" + std::to_string(level) + "(a, b)\n";
    t += "VAR\n  x : boolean;\n  r : 0..3;\n  en : {lo, mid, hi};\n  arr : array 0..1 of boolean;\n";
    if (level < depth_) {
      for (const char* c : children(level)) {
        t += teld_join({"  ", c, " : m", std::to_string(level + 1), "(", expr(level, 1, false, false, true), ", ",
                        expr(level, 1, false, false, true), ");\n"});
      }
      t += "IVAR\n  i : boolean;\n";
    }
    t += "FROZENVAR\n  f : boolean;\n";
    t += teld_join({"DEFINE\n  d := ", expr(level, 2, false, false), ";\n"});
    t += "ASSIGN\n";
    t += teld_join({"  init(x) := ", coin() ? "TRUE" : "FALSE", ";\n"});
    t += teld_join({"  next(x) := ", expr(level, 2, true), ";\n"});
    if (coin()) t += "  init(r) := 0;\n";
    t += teld_join({"  next(r) := case ", expr(level, 1, true), " : (r + 1) mod 4; TRUE : r; esac;\n"});
    if (coin()) {
      t += teld_join({"  next(en) := case ", expr(level, 1, true), " : lo; r = 2 : hi; TRUE : mid; esac;\n"});
    }
    t += teld_join({"  next(arr[0]) := ", expr(level, 1, true), ";\n"});
    if (coin()) t += "  init(arr[1]) := !x | f;\n";
    if (!total_ && coin()) t += teld_join({"INIT ", expr(level, 1, false), " | x\n"});
    if (!total_) {
      t += teld_join({"INVAR ", expr(level, 1, false), " | r != 3\n"});
      t += teld_join({"TRANS next(x) = x | ", expr(level, 1, false), "\n"});
      t += teld_join({"FAIRNESS ", expr(level, 1, false), "\n"});
    }
    t += teld_join({"SPEC AG (", expr(level, 1, false), ")\n"});
    return t;
  }

  std::mt19937 rng_;
  bool total_;
  int depth_;
};

#endif
