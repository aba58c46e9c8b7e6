// Seeded small parametric architectures, each written twice: with its
// parameters (block types sized and wired by values that their parent's
// connections or an assignment text give, groups that pass a value down
// one more level) and as the twin written by hand without them, every
// iteration, guard and iterative formula spelled out and the concrete
// types named and ordered as the instantiator makes them in its walk.
#ifndef TELD_TESTS_TOOL_CORE_PARAM_PARAM_SWEEP_GEN_H
#define TELD_TESTS_TOOL_CORE_PARAM_PARAM_SWEEP_GEN_H

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include "teld_test_join.h"

// The two texts describe the same architecture and are meant to be compared after the parametric
// one has been instantiated. The assignment text stays empty when the values are written as
// connections in the parametric system.
struct SweepPair {
  std::string parametric;
  std::string twin;
  // With values from a text: the assignment text; the parametric system
  // then sets no parameter by a connection.
  std::string assignments;
};

// plan() draws all random choices and stores them, and simulate() then works out which concrete
// types the values lead to; the text builders only read these members. That split is what keeps
// the two texts in step: a draw made while one text is written would give it a shape the other
// does not have. Choices that appear in both texts, such as contract bodies, are therefore stored
// as finished text or as a template with index placeholders.
class SweepGen {
 public:
  // The same seed gives the same sequence of pairs with one standard library. The engine is fixed
  // by the standard, but the results of uniform_int_distribution are not, so a seed may stand for
  // another architecture elsewhere.
  explicit SweepGen(unsigned seed, bool text_values = false) : rng_(seed), text_values_(text_values) {}

  // Can be called again for the next pair: plan() sets the choices anew and simulate() clears the
  // list of types, while the random engine goes on from where it stood.
  SweepPair pair() {
    plan();
    SweepPair out;
    out.parametric = (array_top_ ? top_array(true) : top(true)) + "\n" + block_type();
    if (groups_) out.parametric += "\n" + group_type();
    out.parametric += "\n" + leaf();
    out.twin = array_top_ ? top_array(false) : top(false);
    // The order of made_ is the order of the types in the twin, as the comparison is of printed
    // specifications. For a group, the field n holds its k.
    for (const Made& m : made_) {
      if (m.kind == kLeaf) out.twin += "\n" + leaf();
      if (m.kind == kBlock) out.twin += "\n" + block_twin(m.name, m.n, m.m);
      if (m.kind == kGroup) out.twin += "\n" + group_twin(m.name, m.n);
    }
    // A leaf type no block reaches stays where the instantiation left it:
    // before the types it moved to the end.
    if (!leaf_made_)
      out.twin.insert(out.twin.find("\nCOMPONENT ", out.twin.find("COMPONENT top") + 1) + 1, leaf() + "\n");
    // All blocks have equal values here, so those of block 0 stand for the rest. With three
    // blocks, n = 2 and m = 1 the text may read "b[i].n = 2 for 0 <= i < 3, b[i].m = 1 for 0 <= i
    // < 3".
    if (text_values_ && grouped_values_) {
      // One assignment with an iteration clause for all the blocks.
      out.assignments = "b[i].n = " + num(n_[0]) + " for " + top_bound_;
      if (has_m_) out.assignments += ", b[i].m = " + num(m_[0]) + " for " + top_bound_;
    } else if (text_values_) {
      // One entry per parameter. A group g0 with k = 1 and a block b1 with n = 3 and m = 2 give
      // "g0.k = 1, b1.n = 3, b1.m = 2".
      for (int b = 0; b < count_; ++b) {
        const std::string inst = instance_name(b);
        if (!out.assignments.empty()) out.assignments += ", ";
        if (b == 0 && system_param_) {
          // The system's own parameter, passed down by a connection.
          out.assignments += "p = " + std::to_string(n_[b]);
          // The parameter p covers only the size of the first instance, so the m of a block still
          // needs its own entry. A group needs none, as it derives the m of its blocks from k.
          if (kind_[b] == kBlock && has_m_) out.assignments += ", " + inst + ".m = " + std::to_string(m_[b]);
        } else if (kind_[b] == kGroup) {
          out.assignments += inst + ".k = " + std::to_string(n_[b]);
        } else {
          out.assignments += inst + ".n = " + std::to_string(n_[b]);
          if (has_m_) out.assignments += ", " + inst + ".m = " + std::to_string(m_[b]);
        }
      }
    }
    return out;
  }

  // Uniform over 0 to n - 1; n must be at least 1, since the range would otherwise be reversed.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

 private:
  enum Kind { kBlock, kGroup, kLeaf };
  // One concrete type of the twin. A block carries its n and m, a group has its k in both fields,
  // and the leaf has zeros because it takes no values.
  struct Made {
    Kind kind;
    std::string name;
    int n;
    int m;
  };

  // ---- Formulas -----------------------------------------------------------------
  std::string formula(const std::vector<std::string>& vars, int depth) {
    // Depth bounds the recursion; above depth 0, one draw in four ends early with a variable,
    // which is negated in one case out of five. The test of depth comes first, so no draw is spent
    // on it at the bottom.
    if (depth == 0 || pick(4) == 0) return pick(5) == 0 ? "!" + vars[pick(vars.size())] : vars[pick(vars.size())];
    switch (pick(8)) {
      case 0:
        return "!(" + formula(vars, depth - 1) + ")";
      case 1:
        // The parts stand in a braced list because its elements are evaluated from left to right.
        // In a chain of + the two recursive calls could run in either order, and one seed could
        // then give different formulas under different compilers.
        return teld_join({"(", formula(vars, depth - 1), " & ", formula(vars, depth - 1), ")"});
      case 2:
        return teld_join({"(", formula(vars, depth - 1), " | ", formula(vars, depth - 1), ")"});
      case 3:
        return teld_join({"(", formula(vars, depth - 1), " -> ", formula(vars, depth - 1), ")"});
      case 4:
        return "X (" + formula(vars, depth - 1) + ")";
      case 5:
        return "G (" + formula(vars, depth - 1) + ")";
      case 6:
        return "F (" + formula(vars, depth - 1) + ")";
      default:
        return teld_join({"(", formula(vars, depth - 1), " U ", formula(vars, depth - 1), ")"});
    }
  }
  // An assumption and a guarantee in the shapes contracts take.
  std::pair<std::string, std::string> contract_body(const std::vector<std::string>& vars) {
    // Assumption and guarantee are drawn in separate statements, which fixes the order of their
    // draws.
    std::string a = pick(2) == 0 ? "TRUE" : formula(vars, 2);
    std::string g =
        pick(2) == 0 ? teld_join({"G (", formula(vars, 1), " -> X ", formula(vars, 1), ")"}) : formula(vars, 2);
    return {a, g};
  }
  static std::string contract(const std::string& name, const std::string& a, const std::string& g) {
    return "  CONTRACT " + name + "\n    assume : " + a + ";\n    guarantee : " + g + ";\n";
  }
  static std::string num(int v) { return std::to_string(v); }

  // The range lo <= v < hi (hi a parameter expression) written in one of
  // the four shapes an iteration bound takes.
  std::string bound(const std::string& v, int lo, const std::string& hi) {
    // All four shapes cover the same indexes. For lo = 0 and hi = n they read 0 <= i < n, 0 <= i
    // <= n - 1, 0 - 1 < i < n and 0 - 1 < i <= n - 1. The text of hi is used without parentheses,
    // so it has to be a name, a number or a sum or difference.
    const std::string l = num(lo);
    switch (pick(4)) {
      case 0:
        return l + " <= " + v + " < " + hi;
      case 1:
        return l + " <= " + v + " <= " + hi + " - 1";
      case 2:
        return l + " - 1 < " + v + " < " + hi;
      default:
        return l + " - 1 < " + v + " <= " + hi + " - 1";
    }
  }

  // body with [v] (and [v - 1]) put for the index k.
  static std::string at(std::string body, const std::string& v, int k) {
    // Only the bracketed forms are replaced, so the port name in s[i].i stays as it is. With v = i
    // and k = 2, (t[i] -> t[i - 1]) becomes (t[2] -> t[2 - 1]); the difference is left
    // unevaluated.
    const std::pair<std::string, std::string> marks[] = {{"[" + v + " - 1]", "[" + num(k) + " - 1]"},
                                                         {"[" + v + "]", "[" + num(k) + "]"}};
    for (const auto& [mark, text] : marks) {
      for (size_t p = body.find(mark); p != std::string::npos; p = body.find(mark, p + text.size())) {
        body.replace(p, mark.size(), text);
      }
    }
    return body;
  }

  // An iterative formula over lo <= i < n written out for the value n:
  // the instances in ascending order, grouped to the left as the expansion
  // builds them; count lists the last instance first.
  static std::string spelled(const std::string& kind, int lo, int n, const std::string& body) {
    // For n = 3 and lo = 0 the body s[i].o gives count(s[2].o, s[1].o, s[0].o). With no instance
    // the count is the number 0, not an empty call.
    if (kind == "count") {
      if (n <= lo) return "0";
      std::string s = "count(";
      for (int k = n - 1; k >= lo; --k) s += at(body, "i", k) + (k > lo ? ", " : ")");
      return s;
    }
    // An empty range gives the neutral element: TRUE for a conjunction, FALSE for a disjunction.
    if (n <= lo) return kind == "big_and" ? "TRUE" : "FALSE";
    std::string s = at(body, "i", lo);
    // Three instances of s[i].o under big_and give ((s[0].o & s[1].o) & s[2].o). A single instance
    // stays without parentheses around it.
    for (int k = lo + 1; k < n; ++k) s = "(" + s + (kind == "big_and" ? " & " : " | ") + at(body, "i", k) + ")";
    return s;
  }
  // Draws the shape of its bound on each call, so two calls may differ in text. It must be called
  // only while the plan is made, with the result stored.
  std::string iterative(const std::string& kind, const std::string& body) {
    return kind + "(for " + bound("i", 0, "n") + ", " + body + ")";
  }

  // Placeholders of the block type's contract: the parametric text keeps
  // the iterative formulas and the parameter, the twin spells them out.
  std::string block_formula(const std::string& templ, bool parametric, int n) {
    // The parametric form draws bounds and ignores n, and plan() calls it once per contract part.
    // The twin form draws nothing and is called again for each concrete block.
    std::string s = templ;
    const std::pair<const char*, std::pair<std::string, std::string>> marks[] = {
        {"@OR@", {"big_or", "t[i]"}},
        {"@AND@", {"big_and", "t[i]"}},
        {"@COUNT@", {"count", "t[i]"}},
        {"@STEP@", {"big_and", "(t[i] -> t[i - 1])"}},
    };
    for (const auto& [mark, what] : marks) {
      const std::string m(mark);
      // The search resumes at the start of the inserted text. That still ends, because no
      // replacement contains a marker.
      for (size_t p = s.find(m); p != std::string::npos; p = s.find(m, p)) {
        std::string text;
        // The steps compare neighbours, so the range starts at 1 and t[i - 1] stays inside the
        // array. For n = 3 the twin reads ((t[1] -> t[1 - 1]) & (t[2] -> t[2 - 1])); for n = 0 or
        // n = 1 it is TRUE.
        if (m == "@STEP@") {
          text = parametric ? "big_and(for " + bound("i", 1, "n") + ", " + what.second + ")"
                            : spelled(what.first, 1, n, what.second);
        } else {
          text = parametric ? iterative(what.first, what.second) : spelled(what.first, 0, n, what.second);
        }
        s.replace(p, m.size(), text);
      }
    }
    // Nested: the outer formula's instances hold the inner formula, each
    // expanded in its turn.
    for (size_t p = s.find("@NEST@"); p != std::string::npos; p = s.find("@NEST@", p)) {
      std::string text;
      if (parametric) {
        text =
            teld_join({"big_and(for ", bound("i", 0, "n"), ", big_or(for ", bound("j", 0, "n"), ", (t[i] | !t[j])))"});
      } else if (n == 0) {
        text = "TRUE";
      } else {
        // The outer index is put in as a number first, and the placeholder i then serves for the
        // inner j. For n = 2 the first instance is ((t[0] | !t[0]) | (t[0] | !t[1])); the second
        // has t[1] in the place of the unnegated t[0], and both are joined by &.
        for (int k = 0; k < n; ++k) {
          const std::string inner = spelled("big_or", 0, n, "(t[" + num(k) + "] | !t[i])");
          text = k == 0 ? inner : "(" + text + " & " + inner + ")";
        }
      }
      s.replace(p, 6, text);
    }
    // Here the parameter is used as a number inside a formula: the parametric text keeps the name
    // n, the twin has its value.
    for (size_t p = s.find("@N@"); p != std::string::npos; p = s.find("@N@", p))
      s.replace(p, 3, parametric ? "n" : num(n));
    return s;
  }

  // ---- The plan ---------------------------------------------------------------------
  void plan() {
    // The order of these draws is part of what a seed means: a draw added, removed or moved
    // changes the architectures of all seeds. The pattern numbers are decoded in block_type() and
    // block_twin(), which have to agree on them.
    count_ = 1 + pick(3);
    groups_ = pick(3) == 0;
    has_m_ = pick(2) == 0;
    // How the cells get their input: 0 connects each to x, 1 chains each to its predecessor, 2
    // splits them by i < m. The last is drawn only when the block has an m.
    in_pattern_ = pick(has_m_ ? 3 : 2);
    // What drives y: 0 the conjunction of the cells, 1 their disjunction, 2 a count of at least
    // one, 3 the last cell alone.
    out_pattern_ = pick(4);
    port_array_ = pick(2) == 0;
    family_ = pick(3);  // 0: none, 1: over all cells, 2: over neighbours
    // The neighbour contracts speak about t[k - 1] and t[k], so without the port array the family
    // falls back to one contract per cell.
    if (family_ == 2 && !port_array_) family_ = 1;
    guarded_contract_ = pick(3) == 0;
    ref_pattern_ = pick(has_m_ ? 3 : 2);  // 0: all, 1: shifted index, 2: guarded
    guarded_sub_ = has_m_ && pick(2) == 0;
    plain_sub_ = pick(3) == 0;
    // A parameter that sizes, guards or bounds nothing is no architecture
    // parameter: its value stays a connection.
    if (has_m_ && in_pattern_ != 2 && ref_pattern_ != 2 && !guarded_sub_) guarded_sub_ = true;
    // Empty cell arrays only where every construct still has a meaning:
    // the plain sub keeps each refinement non-empty.
    zero_ok_ = plain_sub_ && out_pattern_ != 3 && in_pattern_ != 1 && ref_pattern_ == 0 && family_ != 2;
    chain_top_ = pick(2) == 0;
    offset_ = pick(2);
    // An array has one element type, so it is possible only when no instance is a group.
    array_top_ = !groups_ && pick(3) == 0;
    system_param_ = text_values_ && !array_top_ && pick(2) == 0;
    hub_ = groups_ && pick(2) == 0;
    hub_bound_ = bound("i", 0, "2");
    // Drawn once and used for each iteration over the blocks, in connections, refinement and
    // assignment text alike.
    top_bound_ = bound("i", 0, num(count_));
    vec_leaf_ = pick(3) == 0;
    define_bound_ = in_pattern_ != 1 && pick(3) == 0;
    // Restricted to family 1, since the refinement line of the neighbour family is written without
    // a guard in both texts.
    family_guard_ = has_m_ && family_ == 1 && pick(2) == 0;
    constraint_ = pick(4) == 0;
    assumption_ = pick(4) == 0;

    kind_.assign(count_, kBlock);
    n_.assign(count_, 0);
    m_.assign(count_, 0);
    n_text_.assign(count_, "");
    m_text_.assign(count_, "");
    // With groups, the first group instance is the first or the last one:
    // a group type nothing instantiates would stay parametric.
    const int forced_group = groups_ ? (pick(2) == 0 ? 0 : count_ - 1) : -1;
    for (int b = 0; b < count_; ++b) {
      if (groups_ && (b == forced_group || pick(2) == 0)) kind_[b] = kGroup;
      // The smallest size a block may get. The constructs that name s[0], s[1] or s[n - 1] without
      // allowing for an empty array are what keeps it at 1.
      const int least = zero_ok_ ? 0 : 1;
      // A group's k sizes its block with k + offset cells.
      n_[b] = least + pick(4 - least);
      // Takes the offset off again, so that k + offset is at least the smallest size. With offset
      // 1 a drawn size 3 becomes k = 2 and the block gets 3 cells. The second block of a hub gets
      // one more, at most 4, which is the top of the declared range 0..4.
      if (kind_[b] == kGroup) n_[b] = std::max(0, std::max(least, n_[b]) - offset_);
      m_[b] = pick(4);
      // The written form is stored next to the number: the parametric text shows the expression,
      // the twin is built from the value.
      n_text_[b] = value_text(n_[b]);
      m_text_[b] = value_text(m_[b]);
    }

    // In an array of blocks, equal values may come as one iterated
    // connection or assignment.
    grouped_values_ = false;
    if (array_top_ && pick(2) == 0) {
      grouped_values_ = true;
      // Numbers and texts are copied together. Copying only one of them would make the twin and
      // the parametric connection disagree.
      for (int b = 1; b < count_; ++b) {
        n_[b] = n_[0];
        m_[b] = m_[0];
        n_text_[b] = n_text_[0];
        m_text_[b] = m_text_[0];
      }
    }
    // Drawn once per type, not per instance, because all concrete types made from one type share
    // its contract.
    top_body_ = contract_body({"x", "y"});
    leaf_body_ = vec_leaf_ ? contract_body({"i", "o", "v[0]", "v[1]"}) : contract_body({"i", "o"});
    block_body_ = contract_body({"x", "y"});
    group_body_ = contract_body({"x", "y"});
    // Only guarantees receive markers, so the assumption passes through block_formula() unchanged.
    // One draw in six leaves the guarantee as it was drawn.
    if (port_array_) {
      // Iterative formulas over the port array and the parameter itself.
      switch (pick(6)) {
        case 4:
          block_body_.second = "G (y -> @NEST@)";
          break;
        case 0:
          block_body_.second = "(" + block_body_.second + " & G (x -> @OR@))";
          break;
        case 1:
          block_body_.second = "G (@AND@ -> y)";
          break;
        case 2:
          block_body_.second = "(" + block_body_.second + " | G (@COUNT@ <= @N@))";
          break;
        case 3:
          block_body_.second = "G (x -> @STEP@)";
          break;
        default:
          break;
      }
    }
    // The index k here is a placeholder: the parametric text keeps it bound by the forall, and the
    // twin replaces it through at(), once per contract of the family.
    if (family_ == 2) {
      family_body_ = "G (t[k - 1] -> t[k])";
    } else if (port_array_) {
      family_body_ = pick(2) == 0 ? "G (x -> t[k])" : "G (t[k] -> F y)";
    } else {
      family_body_ = pick(2) == 0 ? "G (x -> F y)" : "G (y -> x)";
    }
    family_bound_ = bound("k", family_ == 2 ? 1 : 0, "n");
    // May name sz, which the block defines as n, so the bound reaches the parameter only through a
    // DEFINE. The set of indexes is the same either way.
    conn_bound_ = bound("i", 0, define_bound_ ? "sz" : "n");
    vec_bound_ = bound("j", 0, "2");
    constraint_text_ = "G (x -> " + iterative("big_or", "s[i].o") + ")";
    chain_bound_ = bound("i", 1, "n");
    port_bound_ = bound("i", 0, "n");
    // In pattern 1 the refinement names s[i + 1], so i stops at n - 2: for n = 3 the indexes 0 and
    // 1 give s[1] and s[2]. Pattern 2 starts at 1 because s[0] is listed separately, without a
    // guard.
    ref_bound_ = ref_pattern_ == 1 ? bound("i", 0, "n - 1") : bound("i", ref_pattern_ == 2 ? 1 : 0, "n");
    // The 0 is a dummy: the parametric form keeps the name n and does not read the value.
    out_text_ = out_connection(true, 0);
    block_a_text_ = block_formula(block_body_.first, true, 0);
    block_g_text_ = block_formula(block_body_.second, true, 0);
    // Comes last, as the walk needs the final sizes and the choices that decide whether a leaf is
    // reached.
    simulate();
  }

  // The expression has the same value as v. For v = 3 it may be 1 + 2, 4 - 1 or 3; for v = 0 the
  // sum is 0 + 0. Values meant for an assignment text are plain numbers.
  std::string value_text(int v) {
    if (text_values_) return num(v);
    switch (pick(3)) {
      case 0: {
        const int a = pick(v + 1);
        return num(a) + " + " + num(v - a);
      }
      case 1:
        return num(v + 1) + " - 1";
      default:
        return num(v);
    }
  }

  std::string instance_name(int b) const {
    if (array_top_) return "b[" + num(b) + "]";
    return (kind_[b] == kGroup ? "g" : "b") + num(b);
  }

  // The instantiator's walk: depth first in sub-instance order; a type
  // met with new values becomes the next numbered concrete type, made
  // (and placed at the end of the specification) before its subtree.
  void simulate() {
    // An example without m: blocks with n = 2, 1 and 2 get the names blk, blk_1 and blk, and the
    // types are made in the order blk, leaf, blk_1. The third block finds its type in the cache
    // and adds nothing.
    made_.clear();
    names_.assign(count_, "");
    std::map<std::tuple<int, int, int>, std::string> cache;
    std::map<int, int> counters;
    leaf_made_ = false;
    // The leaf has no parameter, so it is made once, at the point where the walk first meets it.
    auto visit_leaf = [&] {
      if (leaf_made_) return;
      leaf_made_ = true;
      made_.push_back({kLeaf, "leaf", 0, 0});
    };
    auto visit = [&](Kind kind, int n, int m) -> std::string {
      // Without a parameter m the key holds -1, so blocks of equal n share one type whatever k
      // their groups have. If the differing k were kept, the twin would have a second type that
      // the instantiation does not make.
      const auto key = std::make_tuple(static_cast<int>(kind), n, has_m_ || kind == kGroup ? m : -1);
      auto it = cache.find(key);
      if (it != cache.end()) return it->second;
      const std::string base = kind == kGroup ? "grp" : "blk";
      // The first type keeps the plain name and the counter starts at 1, so the next ones are
      // blk_1, blk_2 and so on. Blocks and groups are counted separately.
      auto c = counters.find(kind);
      std::string name = c == counters.end() ? base : base + "_" + num(c->second);
      counters[kind] = c == counters.end() ? 1 : c->second + 1;
      cache[key] = name;
      made_.push_back({kind, name, n, m});
      return name;
    };
    std::map<std::pair<int, int>, std::string> inner_names;
    for (int b = 0; b < count_; ++b) {
      if (kind_[b] == kGroup) {
        const int k = n_[b];
        // Has to be asked before visit(), which enters the group into the cache. A group already
        // known has had its subtree walked, and the names of its inner blocks are recorded.
        const bool known = cache.count(std::make_tuple(static_cast<int>(kGroup), k, k)) != 0;
        names_[b] = visit(kGroup, k, k);
        if (!known) {
          // A hub's blocks get the sizes k + offset, k + offset + 1.
          for (int i = 0; i < (hub_ ? 2 : 1); ++i) {
            const int size = k + offset_ + i;
            inner_names[{k, i}] = visit(kBlock, size, k);
            // A leaf is reached through the plain sub, through a cell of a non-empty array, or
            // through the guarded sub. Inside a group that guard m > 0 is k > 0, since m is
            // connected to k.
            if (plain_sub_ || size > 0 || (guarded_sub_ && k > 0)) visit_leaf();
          }
        }
      } else {
        names_[b] = visit(kBlock, n_[b], m_[b]);
        if (plain_sub_ || n_[b] > 0 || (guarded_sub_ && m_[b] > 0)) visit_leaf();
      }
    }
    group_inner_ = inner_names;
  }

  // ---- The system -------------------------------------------------------------------
  std::string top(bool parametric) {
    std::string s = "COMPONENT top system\nINTERFACE\n  INPUT PORT x : boolean;\n  OUTPUT PORT y : boolean;\n";
    if (parametric && system_param_) s += "  PARAMETER p : 0..4;\n";
    s += contract("c", top_body_.first, top_body_.second);
    s += "REFINEMENT\n";
    for (int b = 0; b < count_; ++b) {
      const std::string type = kind_[b] == kGroup ? "grp" : "blk";
      s += "  SUB " + instance_name(b) + " : " + (parametric ? type : names_[b]) + ";\n";
    }
    // The parameter goes to the first instance only; the remaining ones take their values from the
    // assignment text.
    if (parametric && system_param_) {
      s += "  CONNECTION " + instance_name(0) + (kind_[0] == kGroup ? ".k" : ".n") + " := p;\n";
    }
    // With values from a text these connections are left out, as the same parameters are set by
    // the assignments.
    if (parametric && !text_values_) {
      for (int b = 0; b < count_; ++b) {
        if (kind_[b] == kGroup) {
          s += "  CONNECTION " + instance_name(b) + ".k := " + n_text_[b] + ";\n";
          continue;
        }
        s += "  CONNECTION " + instance_name(b) + ".n := " + n_text_[b] + ";\n";
        if (has_m_) s += "  CONNECTION " + instance_name(b) + ".m := " + m_text_[b] + ";\n";
      }
    }
    for (int b = 0; b < count_; ++b) {
      // In a chain each block reads the output of the one before it, with x feeding the first;
      // otherwise all of them read x side by side.
      const std::string source = b == 0 || !chain_top_ ? std::string("x") : instance_name(b - 1) + ".y";
      s += "  CONNECTION " + instance_name(b) + ".x := " + source + ";\n";
    }
    if (chain_top_) {
      s += "  CONNECTION y := " + instance_name(count_ - 1) + ".y;\n";
    } else {
      s += "  CONNECTION y := " + instance_name(0) + ".y";
      for (int b = 1; b < count_; ++b) s += " & " + instance_name(b) + ".y";
      s += ";\n";
    }
    s += "  CONTRACT c REFINEDBY " + instance_name(0) + ".d";
    for (int b = 1; b < count_; ++b) s += ", " + instance_name(b) + ".d";
    s += ";\n";
    return s;
  }

  // The system over an array of blocks: iterated connections and an
  // iterated refinement.
  std::string top_array(bool parametric) {
    std::string s = "COMPONENT top system\nINTERFACE\n  INPUT PORT x : boolean;\n  OUTPUT PORT y : boolean;\n";
    s += contract("c", top_body_.first, top_body_.second);
    s += "REFINEMENT\n";
    if (!parametric) {
      // The plain connection first, then those made from the iterated ones
      // (a connection with an iterative formula is one of them).
      for (int b = 0; b < count_; ++b) s += "  SUB " + instance_name(b) + " : " + names_[b] + ";\n";
      if (chain_top_) s += "  CONNECTION b[0].x := x;\n";
      // Grouped to the left like the expansion: three blocks give ((b[0].y & b[1].y) & b[2].y).
      s += "  CONNECTION y := " + spelled("big_and", 0, count_, "b[i].y") + ";\n";
      for (int b = chain_top_ ? 1 : 0; b < count_; ++b) {
        const std::string source = !chain_top_ ? std::string("x") : instance_name(b - 1) + ".y";
        s += "  CONNECTION " + instance_name(b) + ".x := " + source + ";\n";
      }
      s += "  CONTRACT c REFINEDBY b[0].d";
      for (int b = 1; b < count_; ++b) s += ", " + instance_name(b) + ".d";
      return s + ";\n";
    }
    s += "  SUB b : array (" + num(count_) + ") of blk;\n";
    // Equal values are written as one iterated connection per parameter, otherwise each element
    // gets its own.
    if (!text_values_ && grouped_values_) {
      s += "  CONNECTION b[i].n := " + n_text_[0] + " for " + top_bound_ + ";\n";
      if (has_m_) s += "  CONNECTION b[i].m := " + m_text_[0] + " for " + top_bound_ + ";\n";
    } else if (!text_values_) {
      for (int b = 0; b < count_; ++b) {
        s += "  CONNECTION " + instance_name(b) + ".n := " + n_text_[b] + ";\n";
        if (has_m_) s += "  CONNECTION " + instance_name(b) + ".m := " + m_text_[b] + ";\n";
      }
    }
    s += "  CONNECTION y := big_and(for " + top_bound_ + ", b[i].y);\n";
    if (chain_top_) {
      s += "  CONNECTION b[0].x := x;\n";
      // Left out for a single block, where 1 <= i < 1 would be an empty range.
      if (count_ > 1) s += "  CONNECTION b[i].x := b[i - 1].y for 1 <= i < " + num(count_) + ";\n";
    } else {
      s += "  CONNECTION b[i].x := x for " + top_bound_ + ";\n";
    }
    return s + "  CONTRACT c REFINEDBY b[i].d for " + top_bound_ + ";\n";
  }

  std::string leaf() {
    // Used unchanged in both texts. The conversion to std::string is needed because the choice
    // between two literals is a plain pointer, which cannot be added to the literal before it.
    return "COMPONENT leaf\nINTERFACE\n  INPUT PORT i : boolean;\n  OUTPUT PORT o : boolean;\n" +
           std::string(vec_leaf_ ? "  INPUT PORT v : array (2) of boolean;\n" : "") +
           contract("d", leaf_body_.first, leaf_body_.second);
  }

  // ---- The group type: one block, its size passed down --------------------------
  std::string group_type() {
    std::string s =
        "COMPONENT grp\nINTERFACE\n  PARAMETER k : 0..4;\n  INPUT PORT x : boolean;\n  OUTPUT PORT y : boolean;\n";
    s += contract("d", group_body_.first, group_body_.second);
    if (hub_) {
      s += "REFINEMENT\n  SUB b : array (2) of blk;\n";
      // The index takes part in the size, so the two blocks differ: with offset 1 and k = 1 they
      // get n = 2 and n = 3, and therefore two concrete types. The m of both is k.
      s += "  CONNECTION b[i].n := k + " + num(offset_) + " + i for " + hub_bound_ + ";\n";
      if (has_m_) s += "  CONNECTION b[i].m := k for " + hub_bound_ + ";\n";
      s += "  CONNECTION b[i].x := x for " + hub_bound_ + ";\n  CONNECTION y := b[0].y & b[1].y;\n";
      return s + "  CONTRACT d REFINEDBY b[i].d for " + hub_bound_ + ";\n";
    }
    s += "REFINEMENT\n  SUB b : blk;\n";
    s += "  CONNECTION b.n := k" + std::string(offset_ > 0 ? " + " + num(offset_) : "") + ";\n";
    if (has_m_) s += "  CONNECTION b.m := k;\n";
    s += "  CONNECTION b.x := x;\n  CONNECTION y := b.y;\n  CONTRACT d REFINEDBY b.d;\n";
    return s;
  }

  std::string group_twin(const std::string& name, int k) {
    std::string s = "COMPONENT " + name + "\nINTERFACE\n  INPUT PORT x : boolean;\n  OUTPUT PORT y : boolean;\n";
    s += contract("d", group_body_.first, group_body_.second);
    if (hub_) {
      // The names come from the walk, under the group's k and the element index. simulate()
      // records them for each group it makes, so at() finds both entries.
      s += "REFINEMENT\n  SUB b[0] : " + group_inner_.at({k, 0}) + ";\n  SUB b[1] : " + group_inner_.at({k, 1}) + ";\n";
      // The connection of y stands first because it is plain in the parametric text, while those
      // of the inputs come from an iteration.
      s += "  CONNECTION y := b[0].y & b[1].y;\n  CONNECTION b[0].x := x;\n  CONNECTION b[1].x := x;\n";
      return s + "  CONTRACT d REFINEDBY b[0].d, b[1].d;\n";
    }
    s += "REFINEMENT\n  SUB b : " + group_inner_.at({k, 0}) + ";\n";
    s += "  CONNECTION b.x := x;\n  CONNECTION y := b.y;\n  CONTRACT d REFINEDBY b.d;\n";
    return s;
  }

  // ---- The block type ---------------------------------------------------------------
  std::string out_connection(bool parametric, int n) {
    // The parametric form draws a bound for patterns 0 to 2, so it is built once in plan() and
    // stored. The twin form can be called for any concrete block.
    switch (out_pattern_) {
      case 0:
        return parametric ? iterative("big_and", "s[i].o") : spelled("big_and", 0, n, "s[i].o");
      case 1:
        return parametric ? iterative("big_or", "s[i].o") : spelled("big_or", 0, n, "s[i].o");
      case 2:
        return (parametric ? iterative("count", "s[i].o") : spelled("count", 0, n, "s[i].o")) + " >= 1";
      default:
        // The twin has the index computed: for n = 3 it names s[2].o. Pattern 3 excludes empty
        // arrays, so n - 1 does not fall below 0.
        return parametric ? std::string("s[n - 1].o") : "s[" + num(n - 1) + "].o";
    }
  }

  std::string block_type() {
    // Makes no draws of its own; each text with a random bound was stored by plan(). The order of
    // lines here and in block_twin() has to be kept in step when a construct is added.
    std::string s = "COMPONENT blk\nINTERFACE\n  PARAMETER n : 0..4;\n";
    if (has_m_) s += "  PARAMETER m : 0..4;\n";
    s += "  INPUT PORT x : boolean;\n  OUTPUT PORT y : boolean;\n";
    if (port_array_) s += "  OUTPUT PORT t : array (n) of boolean;\n";
    // The port w, the sub z and their connections share the guard m > 0, so they are present or
    // absent together.
    if (guarded_sub_) s += "  OUTPUT PORT w : boolean if m > 0;\n";
    if (define_bound_) s += "  DEFINE sz := n;\n";
    // Restates the declared range 0..4, so it holds for each size the plan can give. The twin has
    // no parameter and no such line.
    if (assumption_) s += "  PARAMETER ASSUMPTIONS n >= 0 & n < 5;\n";
    s += contract("d", block_a_text_, block_g_text_);
    if (family_ != 0) {
      s += "  CONTRACT e [k] (forall k, " + family_bound_ + ")" + (family_guard_ ? " if (m > 0)" : "") +
           "\n    assume : TRUE;\n    guarantee : " + family_body_ + ";\n";
    }
    if (guarded_contract_) s += "  CONTRACT g if n > 1\n    assume : TRUE;\n    guarantee : G (x -> F y);\n";
    s += "REFINEMENT\n";
    if (plain_sub_) s += "  SUB a : leaf;\n";
    s += "  SUB s : array (n) of leaf;\n";
    if (guarded_sub_) s += "  SUB z : leaf if m > 0;\n";
    if (plain_sub_) s += "  CONNECTION a.i := x;\n";
    s += "  CONNECTION y := " + out_text_ + ";\n";
    switch (in_pattern_) {
      case 0:
        s += "  CONNECTION s[i].i := x for " + conn_bound_ + ";\n";
        break;
      case 1:
        // The first cell has no predecessor and takes x, which is why the chain below starts at
        // index 1.
        s += "  CONNECTION s[0].i := x if n > 0;\n";
        s += "  CONNECTION s[i].i := s[i - 1].o for " + chain_bound_ + ";\n";
        break;
      default:
        // The two conditions are complementary, so a cell gets exactly one input connection
        // whatever m is.
        s += "  CONNECTION s[i].i := x if i < m for " + conn_bound_ + ";\n";
        s += "  CONNECTION s[i].i := !x if i >= m for " + conn_bound_ + ";\n";
        break;
    }
    if (vec_leaf_) s += "  CONNECTION s[i].v[j] := x for " + conn_bound_ + ", " + vec_bound_ + ";\n";
    if (port_array_) s += "  CONNECTION t[i] := s[i].o for " + port_bound_ + ";\n";
    if (guarded_sub_) {
      s += "  CONNECTION z.i := x if m > 0;\n";
      s += "  CONNECTION w := z.o if m > 0;\n";
    }
    if (constraint_) s += "  CONSTRAINT " + constraint_text_ + ";\n";
    std::string first = plain_sub_ ? "a.d, " : "";
    // The guarded reference is put in front of the cells, the order in which block_twin() collects
    // its members.
    if (guarded_sub_) first += "z.d if (m > 0), ";
    switch (ref_pattern_) {
      case 0:
        s += "  CONTRACT d REFINEDBY " + first + "s[i].d for " + ref_bound_ + ";\n";
        break;
      case 1:
        s += "  CONTRACT d REFINEDBY " + first + "s[0].d, s[i + 1].d for " + ref_bound_ + ";\n";
        break;
      default:
        // The unguarded s[0].d keeps the list from being empty when m is 0 or 1 and the guard
        // drops all the others.
        s += "  CONTRACT d REFINEDBY " + first + "s[0].d, s[i].d if (i < m) for " + ref_bound_ + ";\n";
        break;
    }
    if (family_ == 1) {
      s += "  CONTRACT e [k] (forall k, " + family_bound_ + ")" + (family_guard_ ? " if (m > 0)" : "") +
           " REFINEDBY s[k].d;\n";
    }
    if (family_ == 2) s += "  CONTRACT e [k] (forall k, " + family_bound_ + ") REFINEDBY s[k - 1].d, s[k].d;\n";
    // The guard n > 1 is also what makes s[1] exist.
    if (guarded_contract_) s += "  CONTRACT g if n > 1 REFINEDBY s[1].d;\n";
    return s;
  }

  std::string block_twin(const std::string& name, int n, int m) {
    std::string s = "COMPONENT " + name + "\nINTERFACE\n  INPUT PORT x : boolean;\n  OUTPUT PORT y : boolean;\n";
    // For n = 0 the port array is left out altogether instead of being declared with size 0.
    if (port_array_ && n > 0) s += "  OUTPUT PORT t : array (" + num(n) + ") of boolean;\n";
    if (guarded_sub_ && m > 0) s += "  OUTPUT PORT w : boolean;\n";
    if (define_bound_) s += "  DEFINE sz := " + num(n) + ";\n";
    const std::string assumption = block_formula(block_body_.first, false, n);  // before the guarantee
    s += contract("d", assumption, block_formula(block_body_.second, false, n));
    // The guard of the family is decided once here and applies to the contracts and to their
    // refinements below.
    const bool family = family_ != 0 && (!family_guard_ || m > 0);
    if (family) {
      // One contract per index, from 1 for neighbours. For n = 3 the neighbour family gives e[1]
      // and e[2], and the body of e[2] reads G (t[2 - 1] -> t[2]).
      for (int k = family_ == 2 ? 1 : 0; k < n; ++k)
        s += contract("e[" + num(k) + "]", "TRUE", at(family_body_, "k", k));
    }
    if (guarded_contract_ && n > 1) s += contract("g", "TRUE", "G (x -> F y)");
    s += "REFINEMENT\n";
    if (plain_sub_) s += "  SUB a : leaf;\n";
    for (int k = 0; k < n; ++k) s += "  SUB s[" + num(k) + "] : leaf;\n";
    if (guarded_sub_ && m > 0) s += "  SUB z : leaf;\n";
    if (plain_sub_) s += "  CONNECTION a.i := x;\n";
    s += "  CONNECTION y := " + out_connection(false, n) + ";\n";
    switch (in_pattern_) {
      case 0:
        for (int k = 0; k < n; ++k) s += "  CONNECTION s[" + num(k) + "].i := x;\n";
        break;
      case 1:
        // Needs no test of n, because plan() allows empty arrays only when the cells are not
        // chained.
        s += "  CONNECTION s[0].i := x;\n";
        for (int k = 1; k < n; ++k) s += "  CONNECTION s[" + num(k) + "].i := s[" + num(k - 1) + "].o;\n";
        break;
      default:
        // For n = 3 and m = 1 this gives s[0].i := x, and the next loop s[1].i := !x and s[2].i :=
        // !x. With m >= n the second loop does not run.
        for (int k = 0; k < n && k < m; ++k) s += "  CONNECTION s[" + num(k) + "].i := x;\n";
        for (int k = m; k < n; ++k) s += "  CONNECTION s[" + num(k) + "].i := !x;\n";
        break;
    }
    if (vec_leaf_) {
      // The cell is the slow index and the element of v the fast one, as in the iteration clause
      // of the parametric line.
      for (int k = 0; k < n; ++k) {
        for (int j = 0; j < 2; ++j) s += "  CONNECTION s[" + num(k) + "].v[" + num(j) + "] := x;\n";
      }
    }
    if (port_array_) {
      for (int k = 0; k < n; ++k) s += "  CONNECTION t[" + num(k) + "] := s[" + num(k) + "].o;\n";
    }
    if (guarded_sub_ && m > 0) s += "  CONNECTION z.i := x;\n  CONNECTION w := z.o;\n";
    if (constraint_) s += "  CONSTRAINT G (x -> " + spelled("big_or", 0, n, "s[i].o") + ");\n";
    // Collected first and joined afterwards, so the commas come out right whichever members are
    // present. For n = 0 the plain sub is required, so the list still holds a.d.
    std::vector<std::string> members;
    if (plain_sub_) members.push_back("a.d");
    if (guarded_sub_ && m > 0) members.push_back("z.d");
    for (int k = 0; k < n; ++k) {
      // Patterns 0 and 1 both end up with all the cells, as s[0] and the shifted indexes together
      // cover the range. In pattern 2, n = 3 and m = 2 leave s[0].d and s[1].d.
      if (ref_pattern_ != 2 || k == 0 || k < m) members.push_back("s[" + num(k) + "].d");
    }
    s += "  CONTRACT d REFINEDBY ";
    for (size_t j = 0; j < members.size(); ++j) s += (j > 0 ? ", " : "") + members[j];
    s += ";\n";
    if (family_ == 1 && family) {
      for (int k = 0; k < n; ++k) s += "  CONTRACT e[" + num(k) + "] REFINEDBY s[" + num(k) + "].d;\n";
    }
    // Does not ask for the guard, since plan() sets it for family 1 only.
    if (family_ == 2) {
      for (int k = 1; k < n; ++k) {
        s += "  CONTRACT e[" + num(k) + "] REFINEDBY s[" + num(k - 1) + "].d, s[" + num(k) + "].d;\n";
      }
    }
    if (guarded_contract_ && n > 1) s += "  CONTRACT g REFINEDBY s[1].d;\n";
    return s;
  }

  // The single source of randomness. Its state runs on from one pair to the next, so the second
  // pair of a generator depends on the draws of the first.
  std::mt19937 rng_;
  bool text_values_ = false;
  int count_ = 1;
  bool groups_ = false;
  bool has_m_ = false;
  int in_pattern_ = 0;
  int out_pattern_ = 0;
  bool port_array_ = false;
  int family_ = 0;
  bool guarded_contract_ = false;
  int ref_pattern_ = 0;
  bool guarded_sub_ = false;
  bool plain_sub_ = false;
  bool zero_ok_ = false;
  bool chain_top_ = false;
  int offset_ = 0;
  bool vec_leaf_ = false;
  bool array_top_ = false;
  bool system_param_ = false;
  bool hub_ = false;
  bool grouped_values_ = false;
  bool define_bound_ = false;
  bool family_guard_ = false;
  bool constraint_ = false;
  bool assumption_ = false;
  bool leaf_made_ = false;
  std::vector<Kind> kind_;
  // For a group, n_ holds its k rather than a number of cells, and its m_ is drawn but not written
  // into any text.
  std::vector<int> n_, m_;
  std::vector<std::string> n_text_, m_text_, names_;
  std::vector<Made> made_;
  // Name of the concrete block type at an index inside a group, keyed by the group's k and that
  // index (0 alone without a hub).
  std::map<std::pair<int, int>, std::string> group_inner_;
  std::pair<std::string, std::string> top_body_, leaf_body_, block_body_, group_body_;
  std::string top_bound_, constraint_text_, hub_bound_;
  // Texts with bounds already drawn, fixed by plan() so that building the parametric specification
  // needs no further draw.
  std::string family_body_, family_bound_, conn_bound_, vec_bound_, chain_bound_, port_bound_, ref_bound_, out_text_;
  std::string block_a_text_, block_g_text_;
};

#endif
