// The corpus of extended models: every define is type-checked, printed by
// the extended printers, read back and flattened; the two normal forms
// must be the same node and the two types the same.
#include <dirent.h>

#include <algorithm>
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

}  // namespace
