// The two routes from a model file to a flat hierarchy agree: flattening
// the parsed model, and flattening the module-instance tree built from the
// parse tree. Conjuncts and properties are compared as sets: the tree is
// walked in another order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "flat_model_fixture.h"
#include "checker/core/compile/compileHrc.h"
#include "checker/core/hrc/HrcFlattener.h"
#include "teld_test_files.h"

namespace {

class FlattenRoutesTest : public FlatModelTest {
 protected:
  static std::string sorted_lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    std::string line;
    std::string block;
    // an entry runs until the next line that starts a section
    while (std::getline(in, line)) {
      const bool head = line.rfind("INIT ", 0) == 0 || line.rfind("INVAR ", 0) == 0 || line.rfind("TRANS ", 0) == 0 ||
                        line.rfind("JUSTICE ", 0) == 0 || line.rfind("COMPASSION ", 0) == 0 ||
                        line.rfind("VAR ", 0) == 0 || line.rfind("PROPERTY ", 0) == 0;
      if (head && !block.empty()) {
        lines.push_back(block);
        block.clear();
      }
      block += line + "\n";
    }
    if (!block.empty()) lines.push_back(block);
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines) out += l;
    return out;
  }
};

TEST_F(FlattenRoutesTest, TheModelAndItsInstanceTreeFlattenAlike) {
  const std::filesystem::path corpus = std::filesystem::path(TELD_SOURCE_DIR) / "tests/checker/core/compile/roundtrip";
  int models = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string name = entry.path().filename().string();
    const std::string source = teld_read_file(entry.path());
    // A tree of processes is refused, and the tree has no functions.
    if (name == "processes.duz" || source.find("\nFUN\n") != std::string::npos) continue;

    restart();
    ASSERT_EQ(flatten(source), 0) << name << err_text();
    // The tree's walk leaves the invariant properties out.
    FlatHierarchy_set_invarspec(flat(), Nil);
    const std::string direct = sorted_lines(sections());

    restart();
    ASSERT_EQ(read_model(source), 0) << name;
    HrcNode_ptr tree = nullptr;
    FlatHierarchy_ptr fh = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(errmgr,
                                 [&] {
                                   tree = Compile_hrc_from_parse_tree(env, nodes, atom_named("main"),
                                                                      Parser_get_parsed_tree());
                                   fh = HrcToFlatHierarchy(env, tree, st, nullptr);
                                 }))
        << name << err_text();
    const std::string through_tree = sorted_lines(sections(fh));
    EXPECT_EQ(through_tree, direct) << name;
    EXPECT_FALSE(direct.empty());
    FlatHierarchy_destroy(fh);
    HrcNode_destroy_recur(tree);
    ++models;
  }
  EXPECT_GE(models, 5);
}

}  // namespace
