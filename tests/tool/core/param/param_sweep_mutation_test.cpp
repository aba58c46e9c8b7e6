// Mutated parametric specifications and assignment texts: the generated
// architectures of the twin sweep and the parametric corpus files with a
// token or two deleted, doubled, swapped or replaced (numbers, names,
// operators) are compiled, and instantiated with mutated values; each
// either compiles or is refused with a report, never a crash, a hang or a
// leak (the sanitizers watch); the mutants that compile are checked for
// refinement as well. TELD_TOOL_SEEDS="first:count" widens the sweep.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "teld_test_files.h"
#include "tool/core/param/param_sweep_fixture.h"
#include "tool/core/param/param_sweep_gen.h"
#include "tool/tool_seeds.h"

namespace {

// The tokens of a QCT text, blanks and comments kept with the token they
// precede, so that the pieces put together give the text back.
std::vector<std::string> mutation_tokens(const std::string& text) {
  static const char* const kLong[] = {"<->", ":=", "<=", ">=", "->", "!=", "..", "<<", ">>"};
  std::vector<std::string> out;
  size_t p = 0;
  while (p < text.size()) {
    const size_t start = p;
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
    if (p + 1 < text.size() && text[p] == '-' && text[p + 1] == '-') {
      while (p < text.size() && text[p] != '\n') ++p;
      out.push_back(text.substr(start, p - start));
      continue;
    }
    if (p == text.size()) {
      out.push_back(text.substr(start));
      break;
    }
    size_t end = p + 1;
    if (std::isalnum(static_cast<unsigned char>(text[p])) || text[p] == '_') {
      while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
    } else {
      for (const char* op : kLong) {
        if (text.compare(p, std::string(op).size(), op) == 0) {
          end = p + std::string(op).size();
          break;
        }
      }
    }
    out.push_back(text.substr(start, end - start));
    p = end;
  }
  return out;
}

// The token without the blanks before it.
std::string mutation_core(const std::string& token) {
  size_t p = 0;
  while (p < token.size() && std::isspace(static_cast<unsigned char>(token[p]))) ++p;
  return token.substr(p);
}

std::string mutation_with_core(const std::string& token, const std::string& core) {
  return token.substr(0, token.size() - mutation_core(token).size()) + core;
}

class MutationGen {
 public:
  explicit MutationGen(unsigned seed) : rng_(seed) {}
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // text with one or two mutations.
  std::string mutate(const std::string& text) {
    std::vector<std::string> t = mutation_tokens(text);
    for (int k = 1 + pick(2); k > 0 && t.size() > 2; --k) mutate_once(t);
    std::string out;
    for (const std::string& s : t) out += s;
    return out;
  }

 private:
  void mutate_once(std::vector<std::string>& t) {
    static const char* const kNumbers[] = {"0", "1", "2", "3", "5", "-1", "9"};
    static const char* const kOperators[] = {"<", "<=", "+", "-", "=", ">", "*", "&", "|", ",", ";", ":=", "(", ")"};
    static const char* const kNames[] = {"n", "m", "k", "i", "s", "t", "x", "y", "leaf", "blk", "d", "e", "for", "if"};
    const size_t at = static_cast<size_t>(pick(static_cast<int>(t.size()) - 1));
    const std::string core = mutation_core(t[at]);
    switch (pick(5)) {
      case 0:
        t.erase(t.begin() + static_cast<long>(at));
        break;
      case 1:
        t.insert(t.begin() + static_cast<long>(at), " " + core);
        break;
      case 2:
        std::swap(t[at], t[at + 1]);
        break;
      case 3: {
        // Numbers for numbers and names for names mostly: the mutants that
        // still parse reach the instantiation.
        std::string by;
        if (!core.empty() && std::isdigit(static_cast<unsigned char>(core[0]))) {
          by = kNumbers[pick(7)];
        } else if (!core.empty() && (std::isalpha(static_cast<unsigned char>(core[0])) || core[0] == '_')) {
          by = kNames[pick(14)];
        } else {
          by = kOperators[pick(14)];
        }
        t[at] = mutation_with_core(t[at], by);
        break;
      }
      default:
        t[at] = mutation_with_core(t[at], kNumbers[pick(7)]);
        break;
    }
  }

  std::mt19937 rng_;
};

class ParamSweepMutationTest : public ParamSweepTest {
 protected:
  // Compiles a text: true when it compiled; a refusal must say why.
  bool survives(const std::string& text) {
    w.errors();
    int status = -1;
    const bool read = w.guarded([&] { status = TeldParser_ReadQCTFromString(w.env, text.c_str(), 0); });
    if (!read || status != 0) {
      EXPECT_NE(w.errors(), "") << "refused without a report:\n" << text;
      return false;
    }
    TeldSpec_ptr spec = TeldCompile_compile(TeldSpec_create(w.env), teld_parsed);
    if (spec == nullptr) {
      EXPECT_NE(w.errors(), "") << "refused without a report:\n" << text;
      return false;
    }
    TeldSpec_destroy(spec);
    w.errors();
    return true;
  }

  // Checks the refinements of a compiling text with one engine: done, or
  // failed with a report.
  void check(const std::string& text, std::initializer_list<const char*> engine) {
    const std::string file = (dir / "mutant.qct").string();
    std::ofstream(file) << text;
    TeldPkg_state_env_reset(w.env);
    const std::string report = (dir / "report.xml").string();
    std::vector<const char*> words{"teld_check_refinement", "-i", file.c_str(),  "-f",
                                   "xml_no_text",           "-o", report.c_str()};
    words.insert(words.end(), engine);
    int status = -1;
    const bool ok = w.guarded(
        [&] { status = Teld_Cmd_teld_check_refinement(w.env, static_cast<int>(words.size()), words.data()); });
    output();
    if (!ok || status != 0) {
      EXPECT_NE(w.errors(), "") << "check failed without a report:\n" << text;
    }
    w.errors();
  }

  // Instantiates a text with an assignment text, as the commands do; the
  // report of a refusal is kept in last_report.
  void instantiate(const std::string& text, const std::string& assignments) {
    last_report.clear();
    w.errors();
    int status = -1;
    if (!w.guarded([&] { status = TeldParser_ReadQCTFromString(w.env, text.c_str(), 0); }) || status != 0) return;
    TeldSpec_ptr spec = TeldCompile_compile_partial(TeldSpec_create(w.env), teld_parsed);
    if (spec == nullptr) return;
    status = -1;
    if (!w.guarded([&] { status = TeldParser_ReadParamAssignmentsFromString(w.env, assignments.c_str()); }) ||
        status != 0) {
      EXPECT_NE(w.errors(), "") << "values refused without a report: " << assignments;
      TeldSpec_destroy(spec);
      return;
    }
    Olist_ptr list = Olist_create();
    for (node_ptr l = w.normal(teld_parsed); l != Nil; l = cdr(l)) Olist_append(list, car(l));
    TeldParamFileHandler_ptr handler = TeldParamFileHandler_create(w.env, list);
    TeldInstantiator_ptr inst = nullptr;
    bool handed = false;
    const bool ok = w.guarded([&] {
      TeldSyntacticCheck_param_file_instantiation(spec, handler);
      // From here the handler is the instantiator's, also when it fails.
      handed = true;
      inst = Teld_Instantiate(spec, handler);
      TeldSyntacticCheck_check_param_instantiations(inst);
    });
    if (!handed) TeldParamFileHandler_destroy(handler);
    if (inst != nullptr) {
      TeldInstantiator_set_teld_spec(inst, nullptr);
      TeldInstantiator_destroy(inst);
    }
    TeldSpec_destroy(spec);
    if (!ok) {
      last_report = w.errors();
      EXPECT_NE(last_report, "") << "instantiation refused without a report: " << assignments << "\n" << text;
    }
    w.errors();
  }
  std::string last_report;
};

TEST_F(ParamSweepMutationTest, MutatedArchitecturesCompileOrAreRefusedWithAReport) {
  int compiled = 0;
  int refused = 0;
  for (unsigned seed : tool_harness_seeds({1, 2, 3, 4, 5, 6, 7, 8})) {
    SweepGen gen(seed);
    const std::string text = gen.pair().parametric;
    MutationGen mut(seed);
    for (int k = 0; k < 6; ++k) {
      const std::string mutant = mut.mutate(text);
      SCOPED_TRACE("seed " + std::to_string(seed) + " mutant " + std::to_string(k) + "\n" + mutant);
      (survives(mutant) ? compiled : refused)++;
    }
  }
  // Both ways are taken: the mutants reach the instantiation.
  EXPECT_GT(compiled, 0);
  EXPECT_GT(refused, 0);
}

TEST_F(ParamSweepMutationTest, MutatedArchitecturesThatCompileAreChecked) {
  int checked = 0;
  for (unsigned seed : tool_harness_seeds({1, 2, 3})) {
    SweepGen gen(seed);
    const std::string text = gen.pair().parametric;
    MutationGen mut(seed + 1000);
    for (int k = 0; k < 10; ++k) {
      const std::string mutant = mut.mutate(text);
      SCOPED_TRACE("seed " + std::to_string(seed) + " mutant " + std::to_string(k) + "\n" + mutant);
      if (!survives(mutant)) continue;
      check(mutant, {"-a", "bmc", "-k", "4"});
      ++checked;
      break;
    }
  }
  EXPECT_GT(checked, 0);
}

TEST_F(ParamSweepMutationTest, MutatedCorpusFilesCompileOrAreRefusedWithAReport) {
  const std::filesystem::path corpus = std::filesystem::path(TELD_SOURCE_DIR) / "tests/tool/qct/valid";
  const char* const files[] = {"param_banks.qct", "param_pipe.qct", "param_ports.qct"};
  for (unsigned seed : tool_harness_seeds({1, 2, 3})) {
    MutationGen mut(seed);
    for (const char* file : files) {
      const std::string text = teld_read_file(corpus / file);
      for (int k = 0; k < 4; ++k) {
        const std::string mutant = mut.mutate(text);
        SCOPED_TRACE(std::string(file) + " seed " + std::to_string(seed) + "\n" + mutant);
        survives(mutant);
      }
    }
  }
}

TEST_F(ParamSweepMutationTest, MutatedValuesInstantiateOrAreRefusedWithAReport) {
  for (unsigned seed : tool_harness_seeds({1, 2, 3, 4, 5, 6})) {
    SweepGen gen(seed, true);
    const SweepPair p = gen.pair();
    MutationGen mut(seed);
    for (int k = 0; k < 4; ++k) {
      const std::string values = mut.mutate(p.assignments);
      SCOPED_TRACE("seed " + std::to_string(seed) + " values " + values + "\n" + p.parametric);
      instantiate(p.parametric, values);
    }
  }
}

// A number token of text replaced by a huge one.
std::string mutation_huge(MutationGen& mut, const std::string& text) {
  static const char* const kHuge[] = {"100000000", "2147483647", "1048577"};
  std::vector<std::string> t = mutation_tokens(text);
  std::vector<size_t> numbers;
  for (size_t k = 0; k < t.size(); ++k) {
    const std::string core = mutation_core(t[k]);
    if (!core.empty() && std::isdigit(static_cast<unsigned char>(core[0]))) numbers.push_back(k);
  }
  if (numbers.empty()) return text;
  const size_t at = numbers[static_cast<size_t>(mut.pick(static_cast<int>(numbers.size())))];
  t[at] = mutation_with_core(t[at], kHuge[mut.pick(3)]);
  std::string out;
  for (const std::string& piece : t) out += piece;
  return out;
}

TEST_F(ParamSweepMutationTest, HugeRangesAndSizesAreRefusedWithAReport) {
  int capped = 0;
  for (unsigned seed : tool_harness_seeds({1, 2, 3, 4, 5, 6})) {
    SweepGen gen(seed, true);
    const SweepPair p = gen.pair();
    MutationGen mut(seed + 2000);
    for (int k = 0; k < 4; ++k) {
      const std::string text = mutation_huge(mut, p.parametric);
      SCOPED_TRACE("seed " + std::to_string(seed) + " architecture\n" + text);
      if (survives(text)) {
        instantiate(text, p.assignments);
        capped += last_report.find("allowed") != std::string::npos;
      }
      // Values past the parameters' ranges are refused by the range check:
      // with integer parameters they reach the sizes and bounds.
      std::string open = p.parametric;
      for (size_t at = open.find(" : 0..4;"); at != std::string::npos; at = open.find(" : 0..4;")) {
        open.replace(at, 8, " : integer;");
      }
      const std::string values = mutation_huge(mut, p.assignments);
      SCOPED_TRACE("values " + values + "\n" + open);
      instantiate(open, values);
      capped += last_report.find("allowed") != std::string::npos;
    }
  }
  // Some mutants reach the limits.
  EXPECT_GT(capped, 0);
}

TEST_F(ParamSweepMutationTest, DeclaredTypesNamedLikeFurtherConcreteTypesStayApart) {
  int clashes = 0;
  for (unsigned seed : tool_harness_seeds({1, 2, 3, 4, 5, 6, 7, 8})) {
    SweepGen gen(seed, true);
    const SweepPair p = gen.pair();
    // The names the instantiation would give further blocks and groups,
    // declared beforehand.
    std::string text = p.parametric;
    for (const char* name : {"blk_1", "blk_2", "grp_1"}) {
      text += std::string("\nCOMPONENT ") + name + "\nINTERFACE\n  INPUT PORT zz : boolean;\n";
    }
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + text + "\n---- values\n" + p.assignments);
    const std::string printed = instantiated(text, p.assignments);
    std::map<std::string, int> seen;
    for (size_t at = printed.find("COMPONENT "); at != std::string::npos; at = printed.find("COMPONENT ", at + 1)) {
      const size_t end = printed.find_first_of(" \n", at + 10);
      ++seen[printed.substr(at + 10, end - at - 10)];
    }
    for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name;
    // Every declared type keeps its own body.
    size_t ports = 0;
    for (size_t at = printed.find("INPUT PORT zz"); at != std::string::npos;
         at = printed.find("INPUT PORT zz", at + 1)) {
      ++ports;
    }
    EXPECT_EQ(ports, 3u);
    clashes += seen.count("blk_3") + seen.count("grp_2");
  }
  // Some architectures needed further concrete types past the declared names.
  EXPECT_GT(clashes, 0);
}

}  // namespace
