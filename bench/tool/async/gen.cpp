// Writes the random asynchronous hierarchy of one seed: "gen <seed>" the
// one the refinement harness's asynchronous sweep checks, "gen -t <seed>"
// the one the tableau refinement test's asynchronous sweep checks.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

std::string join(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& p : parts) out += p;
  return out;
}

// Every choice comes from one random stream, so adding, dropping or reordering a single draw
// changes the rest of the hierarchy for that seed.
class Gen {
 public:
  // tableau: the tableau test's drawing (no X; F in the step guarantees).
  Gen(unsigned seed, bool tableau) : rng_(seed), tableau_(tableau) {}
  // Uniform over 0 to n - 1, both included; n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  // Each operand drawn in its own statement: the order of the draws does
  // not depend on the compiler's order of evaluation.
  std::string formula(const std::vector<std::string>& vars, int depth) {
    // At depth 0 the short circuit makes no stopping draw; above it one formula in four ends
    // early. A leaf is negated one time in five.
    if (depth == 0 || pick(4) == 0) return pick(5) == 0 ? "!" + vars[pick(vars.size())] : vars[pick(vars.size())];
    int kind = pick(tableau_ ? 7 : 8);
    // The tableau drawing has seven kinds, and those from 4 up move by one to pass over X: 4
    // becomes 5 (G), 5 becomes 6 (F) and 6 becomes 7 (U).
    if (tableau_ && kind >= 4) ++kind;
    switch (kind) {
      case 0:
        return "!(" + formula(vars, depth - 1) + ")";
      case 1:
        return binary(vars, depth, " & ");
      case 2:
        return binary(vars, depth, " | ");
      case 3:
        return binary(vars, depth, " -> ");
      case 4:
        return "X (" + formula(vars, depth - 1) + ")";
      case 5:
        return "G (" + formula(vars, depth - 1) + ")";
      case 6:
        return "F (" + formula(vars, depth - 1) + ")";
      default:
        return binary(vars, depth, " U ");
    }
  }
  std::string binary(const std::vector<std::string>& vars, int depth, const char* op) {
    std::string l = formula(vars, depth - 1);
    std::string r = formula(vars, depth - 1);
    return join({"(", l, op, r, ")"});
  }
  std::string contract(const char* name, const std::vector<std::string>& vars) {
    const std::string a = pick(2) == 0 ? "TRUE" : formula(vars, 2);
    std::string g;
    // Half of the guarantees take the step form, such as G (x -> X y), or G (x -> F y) for the
    // tableau test.
    if (pick(2) == 0) {
      std::string l = formula(vars, 1);
      std::string r = formula(vars, 1);
      g = join({"G (", l, tableau_ ? " -> F " : " -> X ", r, ")"});
    } else {
      g = formula(vars, 2);
    }
    return std::string("  CONTRACT ") + name + "\n    assume : " + a + ";\n    guarantee : " + g + ";\n";
  }
  std::string spec() {
    const bool three_levels = pick(3) == 0;
    const int subs = 1 + pick(2);
    std::string text = "COMPONENT System system\nINTERFACE\n  INPUT PORT x : boolean;\n  OUTPUT PORT y : boolean;\n";
    text += contract("c", {"x", "y"});
    text += "REFINEMENT\n";
    const char* type = three_levels ? "Mid" : "Leaf";
    for (int s = 0; s < subs; ++s) text += "  SUB s" + std::to_string(s) + " : " + type + ";\n";
    text += "  CONNECTION s0.i := x;\n";
    // The second sub is either parallel to the first, reading x, or chained to it through s0.o.
    // With one sub no draw is made here.
    if (subs == 2) text += std::string("  CONNECTION s1.i := ") + (pick(2) == 0 ? "x" : "s0.o") + ";\n";
    text += "  CONNECTION y := s" + std::to_string(subs - 1) + ".o;\n";
    text += "  CONTRACT c REFINEDBY s0.d";
    if (subs == 2) text += ", s1.d";
    text += ";\n\n";
    if (three_levels) {
      text += "COMPONENT Mid\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n";
      text += contract("d", {"i", "o"});
      text +=
          "REFINEMENT\n  SUB a : Leaf;\n  SUB b : Leaf;\n  CONNECTION a.i := i;\n  CONNECTION b.i := a.o;\n"
          "  CONNECTION o := b.o;\n  CONTRACT d REFINEDBY a.d, b.d;\n\n";
    }
    text += "COMPONENT Leaf\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n";
    // All Leaf instances share this one contract; with three levels it is drawn after Mid's.
    text += contract("d", {"i", "o"});
    return text;
  }

 private:
  std::mt19937 rng_;
  bool tableau_;
};

}  // namespace

int main(int argc, char** argv) {
  const bool tableau = argc == 3 && std::string(argv[1]) == "-t";
  if (argc != 2 && !tableau) {
    std::fprintf(stderr, "usage: gen [-t] <seed>\n");
    return 2;
  }
  // The seed is the last argument in both forms; text that does not start with a number gives 0.
  const unsigned seed = static_cast<unsigned>(std::strtoul(argv[argc - 1], nullptr, 10));
  // For the tableau form seed 3 becomes 22; the unsigned arithmetic wraps for large seeds.
  Gen gen(tableau ? seed * 7 + 1 : seed, tableau);
  std::string text = gen.spec();
  // Makes only the top refinement asynchronous: Mid's begins with SUB a and so does not match. The
  // search always succeeds because spec writes at least the sub s0; 10 is the length of the word
  // replaced.
  text.replace(text.find("REFINEMENT\n  SUB s0"), 10, "ASYNC REFINEMENT");
  std::fputs(text.c_str(), stdout);
  return 0;
}
