// Build-time generator of the sum-of-products cover table of the AIG
// clausifier.
//
// For every four-input truth table T from 1 to 65535 it computes a cover of
// T made of prime implicants, with the least number of cubes and, among
// those, the least number of literals. Prime implicants never mention a
// variable the function does not depend on, which the clausifier needs for
// cuts of fewer than four leaves.
//
// A cube is coded as c = d3 + 3*d2 + 9*d1 + 27*d0, where di is what the cube
// requires of variable i (0 false, 1 true, 2 nothing). The table is written
// as a C++ source file defining zolt::aigsopdata::translation_table (an
// alphabet of 81 characters, the position of a character being the cube code
// it stands for) and zolt::aigsopdata::data (texts ended by a null pointer,
// read as one stream: the cubes of each entry followed by a blank).
//
// Usage: aigsopgen OUTPUT.cpp

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kCubes = 81;

struct CubeInfo {
  uint16_t minterms;  // truth table of the cube
  int literals;       // number of constrained variables
};

CubeInfo cubes[kCubes];

int digit(int code, int var) {
  static const int weight[4] = {27, 9, 3, 1};
  return (code / weight[var]) % 3;
}

void init_cubes() {
  for (int c = 0; c < kCubes; ++c) {
    uint16_t mask = 0;
    int lits = 0;
    for (int v = 0; v < 4; ++v) {
      if (digit(c, v) != 2) {
        ++lits;
      }
    }
    for (int m = 0; m < 16; ++m) {
      bool in = true;
      for (int v = 0; v < 4 && in; ++v) {
        int d = digit(c, v);
        int bit = (m >> v) & 1;
        if (d != 2 && d != bit) {
          in = false;
        }
      }
      if (in) {
        mask = static_cast<uint16_t>(mask | (1u << m));
      }
    }
    cubes[c] = CubeInfo{mask, lits};
  }
}

// Exact minimum cover of a truth table by its prime implicants, by
// branch and bound on the uncovered minterm with the fewest candidates.
class CoverSearch {
 public:
  explicit CoverSearch(uint16_t table) : table_(table) {
    std::vector<int> implicants;
    for (int c = 0; c < kCubes; ++c) {
      if ((cubes[c].minterms & ~table_) == 0) {
        implicants.push_back(c);
      }
    }
    for (int c : implicants) {
      bool prime = true;
      for (int d : implicants) {
        uint16_t mc = cubes[c].minterms, md = cubes[d].minterms;
        if (d != c && (mc & ~md) == 0 && mc != md) {
          prime = false;
          break;
        }
      }
      if (prime) {
        primes_.push_back(c);
      }
    }
  }

  std::vector<int> run() {
    best_cost_ = -1;
    current_.clear();
    search(0, 0);
    return best_;
  }

 private:
  static int cost(int ncubes, int nlits) { return ncubes * 100 + nlits; }

  void search(uint16_t covered, int lits) {
    int ncubes = static_cast<int>(current_.size());
    if (covered == table_) {
      int c = cost(ncubes, lits);
      if (best_cost_ < 0 || c < best_cost_) {
        best_cost_ = c;
        best_ = current_;
      }
      return;
    }
    // Another cube is needed: stop when that cannot beat the best.
    if (best_cost_ >= 0 && cost(ncubes + 1, lits) >= best_cost_) {
      return;
    }
    uint16_t open = static_cast<uint16_t>(table_ & ~covered);
    int pick = -1, pick_count = 0;
    for (int m = 0; m < 16; ++m) {
      if (!((open >> m) & 1)) {
        continue;
      }
      int count = 0;
      for (int p : primes_) {
        if ((cubes[p].minterms >> m) & 1) {
          ++count;
        }
      }
      if (pick < 0 || count < pick_count) {
        pick = m;
        pick_count = count;
      }
    }
    for (int p : primes_) {
      if ((cubes[p].minterms >> pick) & 1) {
        current_.push_back(p);
        search(static_cast<uint16_t>(covered | cubes[p].minterms), lits + cubes[p].literals);
        current_.pop_back();
      }
    }
  }

  uint16_t table_;
  std::vector<int> primes_;
  std::vector<int> current_;
  std::vector<int> best_;
  int best_cost_ = -1;
};

// Printable characters that need no escape in a string literal.
std::string make_alphabet() {
  std::string s;
  for (int ch = 33; ch < 127 && static_cast<int>(s.size()) < kCubes; ++ch) {
    if (ch != '"' && ch != '\\' && ch != '?') {
      s.push_back(static_cast<char>(ch));
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: aigsopgen OUTPUT.cpp\n";
    return 2;
  }
  init_cubes();
  const std::string alphabet = make_alphabet();

  std::string packed;
  for (uint32_t t = 1; t <= 0xFFFF; ++t) {
    CoverSearch search(static_cast<uint16_t>(t));
    for (int c : search.run()) {
      packed.push_back(alphabet[static_cast<size_t>(c)]);
    }
    packed.push_back(' ');
  }

  std::string tmp = std::string(argv[1]) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      std::cerr << "aigsopgen: cannot write " << tmp << "\n";
      return 1;
    }
    out << "// Generated by aigsopgen at build time; do not edit.\n"
        << "#include \"smt/terms/utils/aigsopdata.h\"\n\n"
        << "namespace zolt {\nnamespace aigsopdata {\n\n"
        << "const char translation_table[] = \"" << alphabet << "\";\n\n"
        << "const char* const data[] = {\n";
    const size_t chunk = 4000;
    for (size_t i = 0; i < packed.size(); i += chunk) {
      out << "    \"" << packed.substr(i, chunk) << "\",\n";
    }
    out << "    nullptr,\n};\n\n}  // namespace aigsopdata\n}  // namespace zolt\n";
    if (!out.flush()) {
      std::cerr << "aigsopgen: cannot write " << tmp << "\n";
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), argv[1]) != 0) {
    std::cerr << "aigsopgen: cannot rename " << tmp << " to " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
