// Writing AIG literal lists as AIGER literal arrays and reading clauses
// from them.
#include "aig/front/litarray.h"

#include <climits>
#include <string>

#include "aig/graph/aig.h"
#include "aig/model/prover.h"

namespace brenlox {

AigerLit aiger_lit_of(unsigned long lit) {
  const AigManager::Aig_* node = AigManager::get_node(lit);
  const bool neg = AigManager::is_negated(lit);
  if (node->right != 0) return {AigerLit::GATE, 0, neg};
  const long long index = (long long)int64_t(node->left);
  if (index == 0) return {neg ? AigerLit::CONST_FALSE : AigerLit::CONST_TRUE, 0, neg};
  return {AigerLit::VAR, index, neg};
}

std::vector<int> write_lit_lists(const LitLists& lists, int loop, long long maxvar, bool trace) {
  const Prover::error failed("error computing witness");
  std::vector<int> out;
  if (loop >= 0) out.push_back(loop);
  for (const auto& list : lists) {
    const std::size_t start = out.size();
    bool clause_true = false;
    for (const unsigned long l : list) {
      const AigerLit a = aiger_lit_of(l);
      if (a.kind == AigerLit::GATE) throw failed;
      if (a.kind != AigerLit::VAR) {
        // A constant says nothing in a step and cannot hold in a trace when
        // false; in a clause, false drops out and true satisfies it.
        if (trace && a.kind == AigerLit::CONST_FALSE) throw failed;
        clause_true = clause_true || (!trace && a.kind == AigerLit::CONST_TRUE);
        continue;
      }
      if (a.index > maxvar) {
        // Variables the engines or the preprocessing added are no part of
        // the circuit. A step is still a valid trace step without them; a
        // clause without one of its literals is another clause.
        if (trace) continue;
        throw failed;
      }
      out.push_back(int(2 * a.index + (a.negated ? 1 : 0)));
    }
    if (clause_true) out.resize(start);
    if (out.size() == start) {
      // The marker 1 reads as true: right for an empty step and a clause
      // that holds, wrong for the empty clause, which is false.
      if (!trace && !clause_true) throw failed;
      out.push_back(1);
    }
    out.push_back(0);
  }
  out.push_back(0);
  return out;
}

void write_region(const std::vector<unsigned long>& region, std::vector<int>& out) {
  out.clear();
  for (const unsigned long l : region) {
    const AigerLit a = aiger_lit_of(l);
    // A literal the caller cannot read would end the array early or
    // overflow it.
    if (a.kind == AigerLit::CONST_FALSE || a.kind == AigerLit::GATE) {
      throw Prover::error("parameter region literal has no AIGER literal");
    }
    if (a.kind == AigerLit::CONST_TRUE) {
      out.push_back(1);
    } else if (a.index > (INT_MAX - 1) / 2) {
      throw Prover::error("parameter region variable " + std::to_string(a.index) + " too large for an AIGER literal");
    } else {
      out.push_back(int(2 * a.index + (a.negated ? 1 : 0)));
    }
  }
  out.push_back(0);
}

std::vector<std::vector<int>> read_clauses(const int* clauses) {
  std::vector<std::vector<int>> read(1);
  std::size_t i = 0;
  for (;; ++i) {
    const int l = clauses[i];
    if (l == 0) {
      if (clauses[i + 1] == 0) break;
      read.emplace_back();
      continue;
    }
    if (l < 0) throw Prover::error("negative literal " + std::to_string(l) + " in an initial clause");
    read.back().push_back(l);
  }
  if (i == 0) return {};
  for (const auto& c : read) {
    if (c.empty()) throw Prover::error("empty initial clause");
  }
  return read;
}

}  // namespace brenlox
