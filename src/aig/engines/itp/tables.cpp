// Truth tables over a fixed list of columns by simulation of every
// assignment at once, the Shannon circuit of a table, and the images of a
// table by one step of a model.
#include "aig/engines/itp/tables.h"

#include <algorithm>

#include "aig/engines/itp/cone.h"
#include "kit/Assert.h"

namespace brenlox {

namespace {

// Column j's pattern within a word, for j below 6.
constexpr uint64_t kLow[6] = {0xaaaaaaaaaaaaaaaaull, 0xccccccccccccccccull, 0xf0f0f0f0f0f0f0f0ull,
                              0xff00ff00ff00ff00ull, 0xffff0000ffff0000ull, 0xffffffff00000000ull};

bool is_constant(AigManager::Aig n) {
  const AigManager::Aig_* node = AigManager::get_node(n);
  return node->left == 0 && node->right == 0;
}

}  // namespace

uint64_t TruthTables::column_word(std::size_t j, std::size_t w) {
  return j < 6 ? kLow[j] : ((w >> (j - 6)) & 1) != 0 ? ~uint64_t(0) : 0;
}

void TruthTables::set_columns(const std::vector<Aig>& columns) {
  for (const Aig v : columns_) column_of_[v] = 0;
  tables_.clear();
  columns_.clear();
  words_ = 0;
  if (columns.size() > kMaxColumns) return;
  columns_ = columns;
  for (std::size_t j = 0; j < columns_.size(); ++j) {
    // Only variables are columns, each once.
    TELD_ASSERT(!AigManager::is_negated(columns_[j]) && AigManager::get_node(columns_[j])->right == 0);
    TELD_ASSERT(column_of_.get(columns_[j]) == 0);
    column_of_[columns_[j]] = uint32_t(j + 1);
  }
  words_ = columns_.size() <= 6 ? 1 : std::size_t(1) << (columns_.size() - 6);
  parts_.assign(std::max<std::size_t>(columns_.size(), 6) + 1, {});
  small_parts_.assign(7, {});
}

const std::vector<uint64_t>* TruthTables::kept(Aig node) const {
  const auto it = tables_.find(node);
  return it == tables_.end() ? nullptr : &it->second;
}

bool TruthTables::table(Aig f, std::vector<uint64_t>& out) {
  if (!enabled()) return false;
  const Aig root = AigManager::positive(f);
  if (kept(root) == nullptr && !simulate({root})) return false;
  out = *kept(root);
  if (AigManager::is_negated(f)) {
    for (uint64_t& w : out) w = ~w;
  }
  return true;
}

bool TruthTables::keep_tables(const std::vector<Aig>& fs) {
  if (!enabled()) return false;
  std::vector<Aig> roots;
  for (const Aig f : fs) {
    if (kept(AigManager::positive(f)) == nullptr) roots.push_back(AigManager::positive(f));
  }
  return roots.empty() || simulate(roots);
}

bool TruthTables::simulate(const std::vector<Aig>& roots) {
  // Post-order over the cones, down to the kept tables and the columns;
  // positions are kept as position + 1.
  order_.clear();
  auto reached = [this](Aig n) { return position_.get(n) != 0; };
  auto clear = [this]() {
    for (const Aig n : order_) position_[n] = 0;
  };
  // A node with a kept table is a leaf of the walk, as are the columns;
  // any other leaf (a variable outside the columns) ends it.
  auto visit = [&](Aig n) {
    if (AigManager::get_node(n)->right == 0 && !is_constant(n) && column_of_.get(n) == 0) return false;
    order_.push_back(n);
    position_[n] = uint32_t(order_.size());
    return true;
  };
  auto expand = [this](Aig n) { return kept(n) == nullptr; };
  for (const Aig root : roots) {
    if (!walk_cone(root, stack_, reached, visit, expand)) {
      clear();
      return false;
    }
  }
  // A node's table is freed once its last reader within the cones is
  // done, and its slot reused: the cones of interpolants run to millions
  // of gates, their live frontier to far fewer.
  const std::size_t n = order_.size();
  readers_.assign(n, 0);
  slot_.assign(n, 0);
  auto index = [this](Aig l) { return std::size_t(position_.get(AigManager::positive(l))) - 1; };
  for (std::size_t i = 0; i < n; ++i) {
    const AigManager::Aig_* node = AigManager::get_node(order_[i]);
    if (node->right != 0 && kept(order_[i]) == nullptr) {
      ++readers_[index(node->left)];
      ++readers_[index(node->right)];
    }
  }
  // The roots are read at the end.
  for (const Aig root : roots) ++readers_[index(root)];
  free_slots_.clear();
  std::size_t slots = 0;
  auto release = [this](std::size_t i) {
    if (--readers_[i] == 0) free_slots_.push_back(slot_[i]);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const Aig nd = order_[i];
    const AigManager::Aig_* node = AigManager::get_node(nd);
    const std::vector<uint64_t>* k = node->right != 0 ? kept(nd) : nullptr;
    const bool gate = node->right != 0 && k == nullptr;
    uint32_t slot;
    if (!free_slots_.empty()) {
      slot = free_slots_.back();
      free_slots_.pop_back();
    } else {
      slot = uint32_t(slots++);
      if (scratch_.size() < slots * words_) scratch_.resize(slots * words_);
    }
    slot_[i] = slot;
    uint64_t* t = &scratch_[std::size_t(slot) * words_];
    if (k != nullptr) {
      std::copy(k->begin(), k->end(), t);
    } else if (is_constant(nd)) {
      std::fill(t, t + words_, ~uint64_t(0));
    } else if (!gate) {
      const std::size_t j = column_of_.get(nd) - 1;
      for (std::size_t w = 0; w < words_; ++w) t[w] = column_word(j, w);
    } else {
      const std::size_t ia = index(node->left), ib = index(node->right);
      const uint64_t* a = &scratch_[std::size_t(slot_[ia]) * words_];
      const uint64_t* b = &scratch_[std::size_t(slot_[ib]) * words_];
      const uint64_t na = AigManager::is_negated(node->left) ? ~uint64_t(0) : 0;
      const uint64_t nb = AigManager::is_negated(node->right) ? ~uint64_t(0) : 0;
      for (std::size_t w = 0; w < words_; ++w) t[w] = (a[w] ^ na) & (b[w] ^ nb);
      release(ia);
      release(ib);
      if (keep_gates_) tables_[nd].assign(t, t + words_);
    }
    // A node nothing reads (an unused root's duplicate cannot occur: roots
    // count one reader each) never frees its slot; every node has one.
    TELD_ASSERT(readers_[i] > 0);
  }
  for (const Aig root : roots) {
    const uint64_t* r = &scratch_[std::size_t(slot_[index(root)]) * words_];
    tables_[root].assign(r, r + words_);
  }
  // Tables of one node each are small; a large scratch is not kept.
  if (scratch_.size() > kKeptScratchWords) {
    scratch_.clear();
    scratch_.shrink_to_fit();
  }
  clear();
  return true;
}

AigManager::Aig TruthTables::ite(AigManager& m, Aig c, Aig hi, Aig lo) {
  // The two-input forms where a part is constant.
  if (hi == m.aig_true()) return AigManager::aig_not(m.aig_and(AigManager::aig_not(c), AigManager::aig_not(lo)));
  if (hi == m.aig_false()) return m.aig_and(AigManager::aig_not(c), lo);
  if (lo == m.aig_true()) return AigManager::aig_not(m.aig_and(c, AigManager::aig_not(hi)));
  if (lo == m.aig_false()) return m.aig_and(c, hi);
  return m.aig_ite(c, hi, lo);
}

AigManager::Aig TruthTables::build_word(AigManager& m, uint64_t w, std::size_t vars) {
  TELD_ASSERT(vars <= 6);
  const uint64_t mask = vars == 6 ? ~uint64_t(0) : (uint64_t(1) << (uint64_t(1) << vars)) - 1;
  w &= mask;
  // A function and its complement share one circuit, the one that is
  // false under the all-false assignment.
  if ((w & 1) != 0) return AigManager::aig_not(build_word(m, ~w & mask, vars));
  if (w == 0) return m.aig_false();
  const auto it = small_parts_[vars].find(w);
  if (it != small_parts_[vars].end()) return it->second;
  const std::size_t half = std::size_t(1) << (vars - 1);
  const uint64_t low_mask = (uint64_t(1) << half) - 1;
  const uint64_t lo = w & low_mask, hi = (w >> half) & low_mask;
  Aig r;
  if (lo == hi) {
    r = build_word(m, lo, vars - 1);
  } else {
    // Columns beyond the last one repeat the pattern, so their halves agree.
    TELD_ASSERT(vars - 1 < columns_.size());
    Aig build_word_hi = build_word(m, hi, vars - 1);
    r = ite(m, columns_[vars - 1], build_word_hi, build_word(m, lo, vars - 1));
  }
  small_parts_[vars][w] = r;
  return r;
}

AigManager::Aig TruthTables::build_words(AigManager& m, const uint64_t* t, std::size_t vars) {
  if (vars <= 6) return build_word(m, t[0], vars);
  const std::size_t words = std::size_t(1) << (vars - 6);
  if ((t[0] & 1) != 0) {
    std::vector<uint64_t> c(t, t + words);
    for (uint64_t& w : c) w = ~w;
    return AigManager::aig_not(build_words(m, c.data(), vars));
  }
  if (std::all_of(t, t + words, [](uint64_t w) { return w == 0; })) return m.aig_false();
  std::string key(reinterpret_cast<const char*>(t), words * sizeof(uint64_t));
  const auto it = parts_[vars].find(key);
  if (it != parts_[vars].end()) return it->second;
  const uint64_t* lo = t;
  const uint64_t* hi = t + words / 2;
  Aig r;
  if (std::equal(lo, lo + words / 2, hi)) {
    r = build_words(m, lo, vars - 1);
  } else {
    Aig build_words_hi = build_words(m, hi, vars - 1);
    r = ite(m, columns_[vars - 1], build_words_hi, build_words(m, lo, vars - 1));
  }
  parts_[vars].emplace(std::move(key), r);
  return r;
}

AigManager::Aig TruthTables::build(AigManager& m, const std::vector<uint64_t>& t) {
  TELD_ASSERT(enabled() && t.size() == words_);
  const std::size_t vars = std::max<std::size_t>(columns_.size(), 6);
  const Aig r = build_words(m, t.data(), vars);
  for (auto& p : parts_) p.clear();
  for (auto& p : small_parts_) p.clear();
  std::vector<uint64_t>& kept_table = tables_[AigManager::positive(r)];
  kept_table = t;
  if (AigManager::is_negated(r)) {
    for (uint64_t& w : kept_table) w = ~w;
  }
  return r;
}

int TruthTables::first_within_earlier(const std::vector<Aig>& seq, std::size_t* checks) {
  // Every table first, in one simulation, so that a missing one costs no
  // comparison.
  if (seq.empty() || !keep_tables(seq)) return -1;
  table(seq[0], union_);
  for (std::size_t i = 1; i < seq.size(); ++i) {
    // Kept by keep_tables above.
    const bool tabled = table(seq[i], element_);
    TELD_ASSERT(tabled);
    (void)tabled;
    ++*checks;
    bool outside = false;
    for (std::size_t w = 0; w < words_; ++w) {
      outside = outside || (element_[w] & ~union_[w]) != 0;
      union_[w] |= element_[w];
    }
    if (!outside) return int(i);
  }
  return 0;
}

void TruthTables::retain(const std::vector<Aig>& keep) {
  std::unordered_map<Aig, std::vector<uint64_t>> kept_tables;
  for (const Aig f : keep) {
    const auto it = tables_.find(AigManager::positive(f));
    if (it != tables_.end()) kept_tables.emplace(it->first, std::move(it->second));
  }
  tables_ = std::move(kept_tables);
}

namespace {

bool table_bit(const std::vector<uint64_t>& t, std::size_t p) { return ((t[p >> 6] >> (p & 63)) & 1) != 0; }

}  // namespace

void StepImages::clear() {
  words_ = 0;
  next_.clear();
}

bool StepImages::set(TruthTables& tables, const std::vector<Aig>& next, Aig constraint) {
  clear();
  std::vector<uint64_t> c;
  std::vector<std::vector<uint64_t>> n(next.size());
  if (!tables.enabled() || !tables.table(constraint, c)) return false;
  for (std::size_t l = 0; l < next.size(); ++l) {
    if (!tables.table(next[l], n[l])) return false;
  }
  TELD_ASSERT(next.size() <= tables.columns());
  latches_ = next.size();
  columns_ = tables.columns();
  const std::size_t assignments = std::size_t(1) << columns_;
  next_.assign(assignments, 0);
  for (std::size_t p = 0; p < assignments; ++p) {
    uint32_t q = 0;
    for (std::size_t l = 0; l < latches_; ++l) q |= uint32_t(table_bit(n[l], p)) << l;
    next_[p] = table_bit(c, p) ? q : kNone;
  }
  words_ = tables.words();
  return true;
}

void StepImages::spread(std::vector<uint64_t>& out) const {
  const std::size_t assignments = std::size_t(1) << columns_, states = std::size_t(1) << latches_;
  out.assign(words_, 0);
  for (std::size_t p = 0; p < assignments; ++p) {
    if (marks_[p & (states - 1)] != 0) out[p >> 6] |= uint64_t(1) << (p & 63);
  }
  // Below six columns the pattern repeats within the word.
  for (std::size_t p = assignments; p < 64; ++p) out[0] |= ((out[0] >> (p % assignments)) & 1) << p;
}

void StepImages::post(const std::vector<uint64_t>& s, std::vector<uint64_t>& out) {
  TELD_ASSERT(enabled() && s.size() == words_);
  const std::size_t assignments = std::size_t(1) << columns_;
  marks_.assign(std::size_t(1) << latches_, 0);
  for (std::size_t p = 0; p < assignments; ++p) {
    // set() left the latches' values or kNone in every entry.
    TELD_ASSERT(next_[p] == kNone || next_[p] < marks_.size());
    if (next_[p] != kNone && table_bit(s, p)) marks_[next_[p]] = 1;
  }
  spread(out);
}

void StepImages::pre(const std::vector<uint64_t>& s, std::vector<uint64_t>& out) {
  TELD_ASSERT(enabled() && s.size() == words_);
  const std::size_t assignments = std::size_t(1) << columns_, states = std::size_t(1) << latches_;
  // The states of `s` under any inputs, then those with a successor there.
  flags_.assign(states, 0);
  for (std::size_t p = 0; p < assignments; ++p) {
    if (table_bit(s, p)) flags_[p & (states - 1)] = 1;
  }
  marks_.assign(states, 0);
  for (std::size_t p = 0; p < assignments; ++p) {
    TELD_ASSERT(next_[p] == kNone || next_[p] < states);
    if (next_[p] != kNone && flags_[next_[p]] != 0) marks_[p & (states - 1)] = 1;
  }
  spread(out);
}

}  // namespace brenlox
