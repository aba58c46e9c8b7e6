// The corpus of extended models: every define is type-checked, printed by
// the extended printers, read back and flattened; the two normal forms
// must be the same node and the two types the same. Random formulas of the
// model language go through the same round trip.
#include <dirent.h>

#include <algorithm>
#include <random>
#include <vector>

#include "teld_test_files.h"
#include "xmodel_fixture.h"

namespace {

std::vector<std::string> corpus_files() {
  std::vector<std::string> files;
  const std::string dir = std::string(TELD_TEST_DATA_DIR) + "/corpus";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".duz") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The formulas of the LTL properties (whatever order the list keeps).
std::vector<node_ptr> ltl_formulas(XWorld& w) {
  std::vector<node_ptr> formulas;
  for (node_ptr l = FlatHierarchy_get_ltlspec(w.fh); l != Nil; l = cdr(l)) {
    node_ptr p = car(l);
    formulas.push_back(node_get_type(p) == CONTEXT ? p : car(p));
  }
  return formulas;
}

// The names of the defines of the model's layer, in declaration order.
std::vector<std::string> define_names(XWorld& w) {
  std::vector<std::string> names;
  SymbLayerIter it;
  for (SymbLayer_gen_iter(w.layer, &it, STT_DEFINE); !SymbLayer_iter_is_end(w.layer, &it);
       SymbLayer_iter_next(w.layer, &it)) {
    names.push_back(w.print(SymbLayer_iter_get_symbol(w.layer, &it)));
  }
  return names;
}

TEST(XModelCorpus, PrintedDefinesReadBackToTheSameNormalForm) {
  const std::vector<std::string> files = corpus_files();
  ASSERT_GE(files.size(), 4u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string model = teld_read_file(file);
    std::string printed = "DEFINE\n";
    std::vector<std::string> names;
    size_t properties = 0;
    {
      XWorld first;
      ASSERT_TRUE(first.instantiate(model)) << first.errors();
      names = define_names(first);
      ASSERT_FALSE(names.empty());
      for (const std::string& name : names) {
        printed += "  p_" + name + " := " + first.print(first.body(name.c_str())) + ";\n";
      }
      // In the list's order, which is the one the originals have in it.
      const std::vector<node_ptr> formulas = ltl_formulas(first);
      for (auto f = formulas.rbegin(); f != formulas.rend(); ++f) printed += "LTLSPEC " + first.print(cdr(*f)) + "\n";
      properties = formulas.size();
    }
    XWorld second;
    ASSERT_TRUE(second.instantiate(model + printed)) << printed << second.errors();
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      const std::string copy = "p_" + name;
      const std::string type = second.type_of(name.c_str());
      EXPECT_NE(type, "error") << second.errors();
      EXPECT_EQ(second.type_of(copy.c_str()), type) << printed;
      node_ptr original = Nil, reread = Nil;
      ASSERT_TRUE(second.guarded([&] {
        original = second.normal_form(name.c_str());
        reread = second.normal_form(copy.c_str());
      })) << second.errors();
      EXPECT_NE(original, Nil);
      EXPECT_EQ(original, reread) << second.print(original) << "\nread back as\n" << second.print(reread);
    }
    // The copies come after the originals in the text, so whichever way the
    // list runs, formula k and formula k + n are a pair.
    const std::vector<node_ptr> formulas = ltl_formulas(second);
    ASSERT_EQ(formulas.size(), 2 * properties);
    for (size_t k = 0; k < properties; ++k) {
      node_ptr a = Nil, b = Nil;
      ASSERT_TRUE(second.guarded([&] {
        EXPECT_TRUE(TypeChecker_is_expression_wellformed(second.checker(), cdr(formulas[k]), car(formulas[k])));
        a = second.normalise(Compile_FlattenSexp(second.st, formulas[k], Nil));
        b = second.normalise(Compile_FlattenSexp(second.st, formulas[k + properties], Nil));
      })) << second.errors();
      EXPECT_EQ(a, b) << second.print(a) << "\nread back as\n" << second.print(b);
    }
    EXPECT_EQ(second.errors(), "");
  }
}

// Random formulas of the model language, written with every operand in
// parentheses: printed by the extended printer, which sets only the
// parentheses the priorities need, and read back, each is the same formula.
class RandomLtl {
 public:
  explicit RandomLtl(unsigned seed) : rng_(seed) {}
  std::string make(int depth) {
    static const char* const atoms[] = {"a", "b", "x > 1.0", "(x @F~ c) < 2.0", "(a @O~ b)", "TRUE"};
    static const char* const bounds[] = {"[0, 5]", "[1, +oo)", "[2, 2]", "[0, +oo)"};
    if (depth == 0) return atoms[pick(6)];
    const std::string l = "(" + make(depth - 1) + ")";
    switch (pick(12)) {
      case 0:
        return "!" + l;
      case 1:
        return l + " & (" + make(depth - 1) + ")";
      case 2:
        return l + " | (" + make(depth - 1) + ")";
      case 3:
        return l + " -> (" + make(depth - 1) + ")";
      case 4:
        return std::string("GFHO").substr(pick(4), 1) + " " + l;
      case 5:
      case 6:
        return std::string("GFHO").substr(pick(4), 1) + " " + bounds[pick(4)] + " " + l;
      case 7:
        return "X " + l;
      case 8:
        return l + " U " + bounds[pick(4)] + " (" + make(depth - 1) + ")";
      case 9:
        return l + " S (" + make(depth - 1) + ")";
      case 10:
        return l + " V " + bounds[pick(4)] + " (" + make(depth - 1) + ")";
      default:
        return "Y " + l;
    }
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::mt19937 rng_;
};

TEST(XModelCorpus, RandomFormulasReadBackTheSame) {
  RandomLtl gen(132);
  std::string model = "MODULE main\nVAR x : real; a : boolean; b : boolean; c : boolean;\n";
  constexpr int kFormulas = 80;
  for (int i = 0; i < kFormulas; ++i) model += "LTLSPEC " + gen.make(1 + i % 4) + "\n";
  std::string printed;
  {
    XWorld first;
    ASSERT_TRUE(first.instantiate(model)) << first.errors();
    const std::vector<node_ptr> formulas = ltl_formulas(first);
    ASSERT_EQ(formulas.size(), static_cast<size_t>(kFormulas));
    for (auto f = formulas.rbegin(); f != formulas.rend(); ++f) printed += "LTLSPEC " + first.print(cdr(*f)) + "\n";
  }
  XWorld second;
  ASSERT_TRUE(second.instantiate(model + printed)) << printed << second.errors();
  const std::vector<node_ptr> formulas = ltl_formulas(second);
  ASSERT_EQ(formulas.size(), static_cast<size_t>(2 * kFormulas));
  for (size_t k = 0; k < kFormulas; ++k) {
    node_ptr a = Nil, b = Nil;
    ASSERT_TRUE(second.guarded([&] {
      a = second.normalise(Compile_FlattenSexp(second.st, formulas[k], Nil));
      b = second.normalise(Compile_FlattenSexp(second.st, formulas[k + kFormulas], Nil));
    })) << second.errors();
    EXPECT_EQ(a, b) << second.print(a) << "\nread back as\n" << second.print(b);
  }
  EXPECT_EQ(second.errors(), "");
}

}  // namespace
