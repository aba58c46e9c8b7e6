// Garbage collection of the term manager: everything that neither the roots
// nor the standard vocabulary reach is freed, after every table of the
// manager has been purged of it.

#include "smt/terms/termmanager.h"
#include "smt/terms/termvisitor.h"

#include <type_traits>

namespace zolt {

namespace {

using SymbolSet = hsh::HashSet<const Symbol*>;
using TypeSet = hsh::HashSet<const Type*>;

// Keeps t and, recursively, its component types. A type already in the set ends the recursion, on
// the assumption that its components went in with it.
void gc_insert_tps(const Type* t, TypeSet& kept) {
  if (!kept.insert(t).second) {
    return;
  }
  for (std::size_t i = 0, n = t->get_num_components(); i < n; ++i) {
    gc_insert_tps(t->get_component(i), kept);
  }
}

// A kept symbol still points at its type, so the two are always marked together.
void gc_keep_sym(const Symbol* s, SymbolSet& symbols, TypeSet& types) {
  symbols.insert(s);
  gc_insert_tps(s->get_type(), types);
}

// The marking half of the collection: it records reached terms by id and gathers their symbols and
// types in the sets that gc later purges and sweeps with.
class GcVisitCallback {
 public:
  GcVisitCallback(std::vector<bool>* seen, SymbolSet* symbols, TypeSet* types)
      : seen_(seen), symbols_(symbols), types_(types) {}

  void set_seen(const Term_* t) {
    uint64_t id = t->get_id();
    // Grows by doubling, or straight to id + 1 when that is larger: size 4 and id 5 give 8, size 0
    // and id 5 give 6. The vector grows only as far as reached terms need, so it may end before
    // the highest id in the bank.
    if (id >= seen_->size()) {
      std::size_t grown = seen_->size() * 2;
      seen_->resize(grown > id + 1 ? grown : static_cast<std::size_t>(id + 1), false);
    }
    (*seen_)[id] = true;
    gc_keep_sym(t->get_symbol(), *symbols_, *types_);
  }

  int visit(const Term_* t, bool preorder) {
    // Marking happens on the way down and the post-order call does nothing. Marking a term twice
    // changes nothing, so a repeated visit does no harm.
    if (preorder) {
      set_seen(t);
    }
    return 2;
  }

 private:
  std::vector<bool>* seen_;
  SymbolSet* symbols_;
  TypeSet* types_;
};

// Removes every entry of a map or set for which dead(entry) holds; a removed
// key or value that owns memory is destroyed with its node.
template <class Table, class Dead>
void erase_if(Table& table, Dead dead) {
  using Key = typename Table::key_type;
  // Keys are copied out first and erased after the loop, because erasing inside it could
  // invalidate the iterator the loop runs on.
  std::vector<Key> doomed;
  for (const auto& entry : table) {
    if (dead(entry)) {
      // The entry of a set is the key itself, while the entry of a map is a pair that holds the
      // key first.
      if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, Key>) {
        doomed.push_back(entry);
      } else {
        doomed.push_back(entry.first);
      }
    }
  }
  for (const Key& k : doomed) {
    table.erase(k);
  }
}

template <class Map>
void gc_clear_tbl_key(Map& map, const SymbolSet& kept) {
  erase_if(map, [&](const auto& entry) { return !kept.count(entry.first); });
}

// For tables that lead to a symbol: with the entry gone, a later lookup misses instead of
// returning a freed symbol.
template <class Map>
void gc_clear_tbl_val(Map& map, const SymbolSet& kept) {
  erase_if(map, [&](const auto& entry) { return !kept.count(entry.second); });
}

void gc_clear_set(SymbolSet& set, const SymbolSet& kept) {
  erase_if(set, [&](const Symbol* s) { return !kept.count(s); });
}

// The two maps mirror each other, so both are purged against the same set and keep matching.
template <class Cache>
void gc_clear_cache(Cache& cache, const SymbolSet& kept) {
  gc_clear_tbl_key(cache.symbol_to_key, kept);
  gc_clear_tbl_val(cache.key_to_symbol, kept);
}

}  // namespace

// Marks into seen, symbols and types, then purges the tables, then sweeps. Pointers that callers
// hold to anything unreached dangle afterwards, so whatever they still use must be among the
// roots. A new member table that refers to symbols or types needs its own purge here.
void TermManager::gc(const TermList& roots, const SymbolList& root_symbols, const TypeList& root_types) {
  std::vector<bool> seen;
  SymbolSet symbols;
  TypeSet types;
  GcVisitCallback callback(&seen, &symbols, &types);

  // The manager holds the built-in types and symbols in plain members that no purge below resets,
  // so they are marked whether or not a root uses them. A new built-in has to join these lists.
  for (const Type* t : {bool_type_, real_type_, int_type_, array_type_, bv_type_, fprounding_type_, fp_type_,
                        universe_->get_application_type()}) {
    types.insert(t);
  }
  for (const Symbol* s :
       {true_symbol_,      false_symbol_,      and_symbol_,       or_symbol_,           not_symbol_,
        iff_symbol_,       rat_equal_symbol_,  int_equal_symbol_, rat_leq_symbol_,      rat_plus_symbol_,
        rat_times_symbol_, rat_divide_symbol_, int_leq_symbol_,   int_plus_symbol_,     int_times_symbol_,
        floor_symbol_,     fprounding_even_,   fprounding_zero_,  fprounding_plus_inf_, fprounding_minus_inf_,
        pi_symbol_,        exp_symbol_,        sin_symbol_,       log_symbol_,          pow_symbol_,
        asin_symbol_}) {
    gc_keep_sym(s, symbols, types);
  }
  // Keeping the two symbols is not enough: these are terms in the bank, which go by their ids in
  // seen.
  callback.set_seen(true_term_);
  callback.set_seen(false_term_);

  {
    // The scope ends the visitor before any term is freed.
    TermVisitor<GcVisitCallback> visitor(&callback, true);
    for (const Term_* t : roots) {
      visitor.visit(t, false);
    }
  }
  // These symbols and types survive even when no root term mentions them.
  for (const Symbol* s : root_symbols) {
    gc_keep_sym(s, symbols, types);
  }
  for (const Type* t : root_types) {
    gc_insert_tps(t, types);
  }
  // A surviving enumeration keeps its whole domain: its values may occur in
  // no root, but the type still has all of them.
  for (const auto& entry : enum_types_) {
    // This has to follow the marking of all roots, since a type reached later would be missed here
    // and lose its values.
    if (types.count(entry.first)) {
      for (const Symbol* v : entry.second) {
        gc_keep_sym(v, symbols, types);
      }
    }
  }

  // Every table is purged before anything is freed.
  auto type_dead_value = [&](const auto& entry) { return !types.count(entry.second); };
  auto type_dead_key = [&](const auto& entry) { return !types.count(entry.first); };
  // Widths and formats are mapped in both directions: one map has the type as its value, the other
  // as its key, hence the two predicates.
  erase_if(width_types_, type_dead_value);
  erase_if(width_of_type_, type_dead_key);
  erase_if(fp_width_types_, type_dead_value);
  erase_if(fp_format_of_type_, type_dead_key);
  erase_if(simple_types_, type_dead_value);
  // The value lists need no purge of their own: a kept type had all its values marked above, and a
  // dropped type loses its whole list.
  erase_if(enum_types_, type_dead_key);

  gc_clear_tbl_key(symbol_tags_, symbols);

  gc_clear_set(equality_symbols_, symbols);
  gc_clear_tbl_val(equality_by_type_, symbols);
  gc_clear_set(ite_symbols_, symbols);
  gc_clear_tbl_val(ite_by_type_, symbols);
  // The cache's keys point into the numerals map: it goes first.
  number_cache_.clear();
  // The signature is swept with the same set, so a numeral's symbol and its recorded value stay or
  // go together. make_number throws if it finds the symbol without the value.
  gc_clear_tbl_key(numerals_, symbols);
  gc_clear_tbl_val(int_mod_congr_by_modulus_, symbols);
  gc_clear_tbl_key(int_mod_congr_modulus_, symbols);
  for (BVIndex2Cache* c : {&bv_concat_cache_, &bv_extract_cache_}) {
    gc_clear_cache(*c, symbols);
  }
  // Each list covers caches of one class. A cache left out would keep pointers to freed symbols.
  for (BVWidthCache* c : {&bv_not_cache_,  &bv_and_cache_,  &bv_or_cache_,   &bv_xor_cache_,  &bv_ult_cache_,
                          &bv_slt_cache_,  &bv_ule_cache_,  &bv_sle_cache_,  &bv_comp_cache_, &bv_neg_cache_,
                          &bv_add_cache_,  &bv_sub_cache_,  &bv_mul_cache_,  &bv_udiv_cache_, &bv_sdiv_cache_,
                          &bv_urem_cache_, &bv_srem_cache_, &bv_lshl_cache_, &bv_lshr_cache_, &bv_ashr_cache_}) {
    gc_clear_cache(*c, symbols);
  }
  for (BVIndex1Cache* c :
       {&bv_rotate_left_cache_, &bv_rotate_right_cache_, &bv_zero_extend_cache_, &bv_sign_extend_cache_}) {
    gc_clear_cache(*c, symbols);
  }
  gc_clear_tbl_val(array_read_symbols_, symbols);
  gc_clear_tbl_val(array_write_symbols_, symbols);
  gc_clear_tbl_val(array_const_symbols_, symbols);
  for (FPFormatCache* c :
       {&fp_equal_cache_,       &fp_lt_cache_,       &fp_le_cache_,    &fp_neg_cache_,   &fp_add_cache_,
        &fp_sub_cache_,         &fp_mul_cache_,      &fp_div_cache_,   &fp_sqrt_cache_,  &fp_abs_cache_,
        &fp_min_cache_,         &fp_max_cache_,      &fp_isnan_cache_, &fp_isinf_cache_, &fp_iszero_cache_,
        &fp_issubnormal_cache_, &fp_isnormal_cache_, &fp_isneg_cache_, &fp_ispos_cache_, &fp_round_to_int_cache_}) {
    gc_clear_cache(*c, symbols);
  }
  for (FPCastCache* c : {&fp_cast_cache_, &fp_to_sbv_cache_, &fp_to_ubv_cache_, &fp_from_ubv_cache_,
                         &fp_from_sbv_cache_, &fp_as_ieeebv_cache_, &fp_from_ieeebv_cache_}) {
    gc_clear_cache(*c, symbols);
  }
  for (BVWidthCache* c : {&int_to_bv_cache_, &int_from_sbv_cache_, &int_from_ubv_cache_}) {
    gc_clear_cache(*c, symbols);
  }
  gc_clear_set(forall_symbols_, symbols);
  gc_clear_set(exists_symbols_, symbols);
  gc_clear_tbl_val(forall_by_type_, symbols);
  gc_clear_tbl_val(exists_by_type_, symbols);

  // Terms point to symbols and symbols to types, so each layer is swept before the one it points
  // into.
  bank_->remove_unseen(seen);
  signature_->gc(symbols);
  universe_->gc(types);
}

}  // namespace zolt
