/*
 * Covers four containers that work together: the hash table, the node list with its occurrence
 * counts, conversions between these and cons lists, and the two-way map. Keys and values are
 * mostly small integers cast to pointers, so the bin of a key can be worked out by hand. The walk
 * callbacks report through their argument and steer the walk by their return value. Node lists
 * draw cells from a pool shared by all lists, so the recycling test depends on which lists are
 * alive and on the order in which cells were freed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "checker/core/node/node.h"
#include "checker/core/utils/BiMap.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/assoc.h"

namespace {

void* hash_word(std::intptr_t n) { return reinterpret_cast<void*>(n); }
std::intptr_t hash_num(void* p) { return reinterpret_cast<std::intptr_t>(p); }

// The density is checked before an entry is added: 635 entries in 127 bins are exactly 5 per bin,
// so the 636th insert grows the table to 127 * 2 = 254, made odd, 255.
TEST(AssocTest, GrowsWhenTheDensityReachesFive) {
  hash_ptr t = new_assoc();
  EXPECT_EQ(t->numBins, 127);
  for (std::intptr_t k = 1; k <= 635; ++k) insert_assoc(t, hash_word(k), hash_word(k + 1));
  EXPECT_EQ(t->numBins, 127);
  insert_assoc(t, hash_word(636), hash_word(1));
  EXPECT_EQ(t->numBins, 255);
  EXPECT_EQ(st_count(t), 636);
  // Growing moves entries to new bins, so each key is looked up again; the fatal check stops at
  // the first loss instead of repeating it hundreds of times.
  for (std::intptr_t k = 1; k <= 635; ++k) ASSERT_EQ(find_assoc(t, hash_word(k)), hash_word(k + 1));
  free_assoc(t);

  hash_ptr small = new_assoc_with_size(0);
  // A requested size of 0 is raised to one bin; five entries fill it to density 5 and the sixth
  // insert grows it.
  EXPECT_EQ(small->numBins, 1);
  for (std::intptr_t k = 1; k <= 6; ++k) insert_assoc(small, hash_word(k), hash_word(k));
  EXPECT_EQ(small->numBins, 3);  // 1 * 2 = 2, made odd
  free_assoc(small);
}

TEST(AssocTest, MissingKeysNullValuesAndReplacement) {
  hash_ptr t = new_assoc();
  // The result tells whether the key was there before: 0 for a new key, 1 when a value is
  // replaced.
  EXPECT_EQ(insert_assoc(t, hash_word(8), nullptr), 0);
  EXPECT_EQ(find_assoc(t, hash_word(8)), nullptr);
  // A missing key and a key stored with a null value both give null, so find_assoc alone cannot
  // tell them apart.
  EXPECT_EQ(find_assoc(t, hash_word(9)), nullptr);
  EXPECT_EQ(remove_assoc(t, hash_word(9)), nullptr);
  EXPECT_EQ(insert_assoc(t, hash_word(8), hash_word(1)), 1);
  EXPECT_EQ(insert_assoc(t, hash_word(8), hash_word(2)), 1);
  EXPECT_EQ(st_count(t), 1);
  // Removal hands back the stored value, here the latest replacement.
  EXPECT_EQ(remove_assoc(t, hash_word(8)), hash_word(2));
  EXPECT_EQ(st_count(t), 0);
  free_assoc(t);
}

TEST(AssocTest, StringKeysCompareByContent) {
  hash_ptr s = new_assoc_string_key();
  hash_ptr p = new_assoc();
  char key[] = "alpha";
  // Same characters at another address: the string table finds it, the pointer table does not.
  std::string other = "alpha";
  insert_assoc(s, key, hash_word(1));
  insert_assoc(p, key, hash_word(1));
  EXPECT_EQ(find_assoc(s, other.c_str()), hash_word(1));
  EXPECT_EQ(find_assoc(p, other.c_str()), nullptr);
  EXPECT_EQ(find_assoc(p, key), hash_word(1));
  free_assoc(s);
  free_assoc(p);
}

TEST(AssocTest, StringHashIsOneAtATimeOverSignedBytes) {
  EXPECT_EQ(assoc_string_key_hash_fun("", 127), 0);
  // "a": h = 97; h += h << 10; h ^= h >> 6; h += h << 3; h ^= h >> 11; h += h << 15.
  std::int64_t h = 97;
  // Worked in 64 bits: 97 becomes 99425, then 98928, 890352 and 889922, which all fit in 32 bits.
  h += h << 10;
  h ^= h >> 6;
  h += h << 3;
  h ^= h >> 11;
  // The last shift passes 32 bits. Keeping the low 32 gives 0xCA2E9442, which is negative as a
  // signed number, so this input also covers the dropping of the sign before the remainder.
  h = static_cast<std::int32_t>(static_cast<std::uint32_t>(h + (h << 15)));
  EXPECT_EQ(assoc_string_key_hash_fun("a", 1000003), (h < 0 ? -h : h) % 1000003);

  std::set<int> bins;
  for (int c = 1; c < 256; ++c) {
    // c starts at 1 because a zero byte would end the string. The second byte runs from 255 down
    // to 128, so it is negative wherever char is signed.
    char text[] = {static_cast<char>(c), static_cast<char>(255 - c / 2), '\0'};
    int bin = assoc_string_key_hash_fun(text, 127);
    ASSERT_GE(bin, 0);
    ASSERT_LT(bin, 127);
    bins.insert(bin);
  }
  // A loose check of the spread: 255 strings must reach more than 60 of the 127 bins.
  EXPECT_GT(bins.size(), 60u);
}

struct Seen {
  std::vector<std::intptr_t> keys;
};

// Logs the key before asking for the deletion, so the log shows visited entries, including those
// that go.
assoc_retval drop_odd(void* key, void*, void* arg) {
  static_cast<Seen*>(arg)->keys.push_back(hash_num(key));
  return hash_num(key) % 2 ? ASSOC_DELETE : ASSOC_CONTINUE;
}

assoc_retval stop_at_first(void* key, void*, void* arg) {
  static_cast<Seen*>(arg)->keys.push_back(hash_num(key));
  return ASSOC_STOP;
}

assoc_retval keep(void*, void*, void*) { return ASSOC_CONTINUE; }

// Deep-copy callback: arg is the new table, so the insertion does not touch the table being
// walked.
assoc_retval copy_doubled(void* key, void* value, void* arg) {
  insert_assoc(static_cast<hash_ptr>(arg), key, hash_word(2 * hash_num(value)));
  return ASSOC_CONTINUE;
}

TEST(AssocTest, WalksVisitBinsInIndexOrderAndCanStopOrDelete) {
  hash_ptr t = new_assoc();
  // Bins 1, 3 and 73; 257 shares bin 3 with key 3 and was inserted later,
  // so it heads that chain.
  for (std::intptr_t k : {200, 3, 1, 257}) insert_assoc(t, hash_word(k), hash_word(k));
  // 200 % 127 = 73 and 257 % 127 = 3. Deleting 257 at the head of its chain must not keep the walk
  // from reaching 3 behind it.
  Seen all;
  assoc_foreach(t, drop_odd, &all);
  EXPECT_EQ(all.keys, (std::vector<std::intptr_t>{1, 257, 3, 200}));
  EXPECT_EQ(st_count(t), 1);
  EXPECT_EQ(find_assoc(t, hash_word(200)), hash_word(200));

  Seen one;
  insert_assoc(t, hash_word(5), hash_word(5));
  assoc_foreach(t, stop_at_first, &one);
  // The table holds 5 and 200 by now, so a single logged key proves that the walk stopped.
  EXPECT_EQ(one.keys.size(), 1u);

  // The callback fills the copy, here with doubled values; copy_assoc below takes the values
  // unchanged.
  hash_ptr deep = assoc_deep_copy(t, copy_doubled);
  EXPECT_EQ(deep->numBins, t->numBins);
  EXPECT_EQ(find_assoc(deep, hash_word(5)), hash_word(10));
  hash_ptr copy = copy_assoc(t);
  EXPECT_EQ(find_assoc(copy, hash_word(200)), hash_word(200));

  // keep never answers ASSOC_DELETE, so both entries survive this call.
  clear_assoc_and_free_entries(t, keep);
  EXPECT_EQ(st_count(t), 2);
  clear_assoc(t);
  EXPECT_EQ(st_count(t), 0);
  // Clearing drops the entries but keeps the bins, and the table can be filled again at once.
  EXPECT_EQ(t->numBins, 127);
  insert_assoc(t, hash_word(4), hash_word(4));
  EXPECT_EQ(find_assoc(t, hash_word(4)), hash_word(4));
  for (hash_ptr h : {t, deep, copy}) free_assoc(h);
}

// Returns the elements in order after checking the stored length and the prev links, so each use
// also tests the structure left by the preceding operation.
std::vector<std::intptr_t> values(NodeList_ptr list) {
  std::vector<std::intptr_t> out;
  ListIter it;
  NODE_LIST_FOREACH(list, it) out.push_back(hash_num(NodeList_get_elem_at(list, it)));
  EXPECT_EQ(static_cast<int>(out.size()), NodeList_get_length(list));
  // Walking back from the last cell gives the same order.
  std::vector<std::intptr_t> back;
  // Follows the raw prev pointers, which also requires the first cell to end the chain with null.
  for (it = NodeList_get_last_iter(list); it != nullptr; it = it->prev) {
    back.insert(back.begin(), hash_num(it->element));
  }
  EXPECT_EQ(out, back);
  return out;
}

NodeList_ptr node_list(std::initializer_list<std::intptr_t> v) {
  NodeList_ptr list = NodeList_create();
  for (auto x : v) NodeList_append(list, hash_word(x));
  return list;
}

TEST(NodeListTest, OccurrenceCountsFollowInsertionsAndRemovals) {
  NodeList_ptr list = node_list({7, 1, 7, 2, 7});
  EXPECT_EQ(NodeList_count_elem(list, hash_word(7)), 3);
  NodeList_remove_elem_at(list, NodeList_get_first_iter(list));
  // With no comparison function the search matches the element itself and returns its first cell.
  // The list goes from 1, 7, 2, 7 to 1, 2, 7.
  NodeList_remove_elem_at(list, NodeList_search(list, nullptr, hash_word(7)));
  EXPECT_TRUE(NodeList_belongs_to(list, hash_word(7)));
  EXPECT_EQ(NodeList_count_elem(list, hash_word(7)), 1);
  NodeList_remove_elem_at(list, NodeList_search(list, nullptr, hash_word(7)));
  EXPECT_FALSE(NodeList_belongs_to(list, hash_word(7)));
  EXPECT_EQ(NodeList_count_elem(list, hash_word(7)), 0);
  // The count and the cells are kept separately, so both must agree that no 7 is left.
  EXPECT_TRUE(ListIter_is_end(NodeList_search(list, nullptr, hash_word(7))));
  EXPECT_EQ(values(list), (std::vector<std::intptr_t>{1, 2}));

  // Inserting before the end appends. The steps give 1, 2, 3, then 0, 1, 2, 3, then 0, 9, 1, 2, 3,
  // and the prepend puts a second 9 in front.
  NodeList_insert_before(list, ListIter_get_end(), hash_word(3));
  NodeList_insert_before(list, NodeList_get_first_iter(list), hash_word(0));
  NodeList_insert_after(list, NodeList_get_first_iter(list), hash_word(9));
  NodeList_prepend(list, hash_word(9));
  EXPECT_EQ(values(list), (std::vector<std::intptr_t>{9, 0, 9, 1, 2, 3}));
  EXPECT_EQ(NodeList_count_elem(list, hash_word(9)), 2);
  NodeList_reverse(list);
  EXPECT_EQ(values(list), (std::vector<std::intptr_t>{3, 2, 1, 9, 0, 9}));
  EXPECT_EQ(NodeList_count_elem(list, hash_word(9)), 2);
  NodeList_destroy(list);
}

TEST(NodeListTest, ConcatUniqueAddsEachNewElementOnce) {
  NodeList_ptr list = node_list({1, 2});
  NodeList_concat_unique(list, list);
  EXPECT_EQ(values(list), (std::vector<std::intptr_t>{1, 2}));
  NodeList_ptr other = node_list({5, 1, 6, 5});
  // 1 is already present, and the second 5 is refused because the first has just been added.
  NodeList_concat_unique(list, other);
  EXPECT_EQ(values(list), (std::vector<std::intptr_t>{1, 2, 5, 6}));
  // Source and target are the same list, so the copying must end at the old last cell: 4 elements
  // become 8.
  NodeList_concat(list, list);
  EXPECT_EQ(values(list), (std::vector<std::intptr_t>{1, 2, 5, 6, 1, 2, 5, 6}));
  EXPECT_EQ(NodeList_count_elem(list, hash_word(5)), 2);
  NodeList_destroy(other);
  NodeList_destroy(list);
}

// Receives pointers to elements. Comparing instead of subtracting avoids squeezing a pointer-sized
// difference into an int.
int ptr_cmp(const void* a, const void* b) {
  std::intptr_t x = hash_num(*static_cast<void* const*>(a));
  std::intptr_t y = hash_num(*static_cast<void* const*>(b));
  return x < y ? -1 : (x > y ? 1 : 0);
}
// Returns whether to go on: the first call counts to 1 and gives true, the second counts to 2 and
// gives false.
bool stop_after_two(void*, void* arg) { return ++*static_cast<int*>(arg) < 2; }
bool is_odd(void* e) { return hash_num(e) % 2 != 0; }
void* plus_ten(void* e) { return hash_word(hash_num(e) + 10); }
bool at_most_three(NodeList_ptr list, ListIter it, void*) { return hash_num(NodeList_get_elem_at(list, it)) <= 3; }
bool greater_than(void* e, void* arg) { return hash_num(e) > hash_num(arg); }

TEST(NodeListTest, SortRemoveElemsMapFilterAndForeach) {
  NodeList_ptr list = node_list({1, 0, 2, 1});
  NodeList_sort(list, ptr_cmp);
  EXPECT_EQ(values(list), (std::vector<std::intptr_t>{0, 1, 1, 2}));
  EXPECT_EQ(NodeList_count_elem(list, hash_word(1)), 2);
  NodeList_ptr single = NodeList_create_from_element(hash_word(4));
  NodeList_sort(single, ptr_cmp);
  EXPECT_EQ(values(single), std::vector<std::intptr_t>{4});

  EXPECT_EQ(NodeList_foreach(list, at_most_three, nullptr), 4);
  NodeList_append(list, hash_word(5));
  NodeList_append(list, hash_word(1));
  // The result counts visited cells, including the one that stops the walk: 0, 1, 1, 2 and 5 make
  // five, and the final 1 is not reached.
  EXPECT_EQ(NodeList_foreach(list, at_most_three, nullptr), 5);
  // With a function given, the search returns the first cell it accepts, here the first element
  // above 1.
  EXPECT_EQ(hash_num(NodeList_get_elem_at(list, NodeList_search(list, greater_than, hash_word(1)))), 2);

  NodeList_ptr mapped = NodeList_map(list, plus_ten);
  EXPECT_EQ(values(mapped), (std::vector<std::intptr_t>{10, 11, 11, 12, 15, 11}));
  NodeList_ptr odd = NodeList_filter(list, is_odd);
  EXPECT_EQ(values(odd), (std::vector<std::intptr_t>{1, 1, 5, 1}));

  NodeList_ptr empty = NodeList_create();
  EXPECT_EQ(NodeList_remove_elems(list, empty, nullptr, nullptr), 0);
  // Copied before any removal, so the run without a callback starts from the full list.
  NodeList_ptr copy = NodeList_copy(list);
  int calls = 0;
  // The element for which the callback says stop is still removed: the first two 1s go, while 5
  // and the last 1 stay.
  EXPECT_EQ(NodeList_remove_elems(list, odd, stop_after_two, &calls), 2);
  EXPECT_EQ(values(list), (std::vector<std::intptr_t>{0, 2, 5, 1}));
  EXPECT_EQ(NodeList_remove_elems(copy, odd, nullptr, nullptr), 4);
  EXPECT_EQ(values(copy), (std::vector<std::intptr_t>{0, 2}));
  for (NodeList_ptr l : {list, single, mapped, odd, empty, copy}) NodeList_destroy(l);
}

TEST(NodeListTest, CellsAreRecycledAndThePoolRestartsAfterTheLastList) {
  NodeList_ptr a = node_list({1, 2, 3});
  // Kept only to compare addresses; after the removal the cell belongs to the pool.
  ListIter freed = NodeList_get_first_iter(a)->next;
  NodeList_remove_elem_at(a, freed);
  NodeList_ptr b = node_list({4});
  EXPECT_EQ(NodeList_get_first_iter(b), freed);  // most recently freed first
  // More cells than one chunk holds.
  for (int i = 0; i < 3000; ++i) NodeList_append(b, hash_word(i));
  EXPECT_EQ(NodeList_get_length(b), 3001);
  EXPECT_EQ(NodeList_count_elem(b, hash_word(2999)), 1);
  NodeList_destroy(a);
  NodeList_destroy(b);  // the last live list: every chunk goes
  // Needs fresh memory, as the chunks went with b; a stale free cell left in the pool would show
  // up here.
  NodeList_ptr c = node_list({5, 6});
  EXPECT_EQ(values(c), (std::vector<std::intptr_t>{5, 6}));
  NodeList_destroy(c);
}

TEST(NodeListTest, ConsListsAndKeyListsConvert) {
  NodeMgr_ptr mgr = NodeMgr_create(nullptr);
  node_ptr a = NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(1), Nil);
  node_ptr b = NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(2), Nil);
  // Built from the inside out, which gives a, b, a ending in Nil; the repeated a checks that
  // duplicates survive the conversion.
  node_ptr cons = NodeMgr_cons(mgr, a, NodeMgr_cons(mgr, b, NodeMgr_cons(mgr, a, Nil)));
  NodeList_ptr list = NodeList_create_from_list(cons);
  EXPECT_EQ(values(list), (std::vector<std::intptr_t>{hash_num(a), hash_num(b), hash_num(a)}));
  EXPECT_EQ(NodeList_count_elem(list, a), 2);
  EXPECT_EQ(llength(cons), 3);
  NodeList_destroy(list);

  // Keys come out opposite to the walk order (bins by increasing index).
  hash_ptr t = new_assoc_with_size(1);
  insert_assoc(t, a, hash_word(1));
  insert_assoc(t, b, nullptr);  // heads the single chain
  // The walk meets b and then a, and each key is put in front of the result, so a comes first.
  node_ptr all = assoc_get_keys(t, mgr, false);
  ASSERT_EQ(llength(all), 2);
  EXPECT_EQ(car(all), a);
  EXPECT_EQ(car(cdr(all)), b);
  // With the flag true, a key whose value is null is left out, so b is missing.
  node_ptr set = assoc_get_keys(t, mgr, true);
  ASSERT_EQ(llength(set), 1);
  EXPECT_EQ(car(set), a);
  free_assoc(t);
  // Goes last, because a, b and the cons lists are nodes of this manager.
  NodeMgr_destroy(mgr);
}

TEST(BiMapTest, PairsKeepTheirOrderAndQueriesWorkBothWays) {
  BiMap_ptr m = BiMap_create();
  EXPECT_TRUE(BiMap_is_empty(m));
  // Values are the keys plus 100, so a lookup in the wrong direction cannot pass by accident.
  for (std::intptr_t i = 1; i <= 5; ++i) BiMap_put(m, hash_word(i), hash_word(100 + i));
  EXPECT_EQ(BiMap_size(m), 5u);
  EXPECT_EQ(BiMap_get(m, hash_word(3)), hash_word(103));
  EXPECT_EQ(BiMap_inverse_get(m, hash_word(104)), hash_word(4));
  EXPECT_TRUE(BiMap_codomain_contains(m, hash_word(101)));
  EXPECT_EQ(BiMap_get(m, hash_word(9)), nullptr);
  EXPECT_FALSE(BiMap_domain_contains(m, hash_word(9)));
  EXPECT_TRUE(BiMap_domain_contains(m, hash_word(1)));
  EXPECT_EQ(find_assoc(BiMap_inverse_map(m), hash_word(102)), hash_word(2));
  EXPECT_EQ(NodeList_get_length(BiMap_codomain(m)), 5);

  std::vector<std::intptr_t> d, c;
  BiMapIter it;
  // The iterator is a plain variable passed by address; one position reads both halves of a pair,
  // in insertion order.
  BIMAP_FOREACH(m, it) {
    d.push_back(hash_num(BiMap_iter_get_domain_element(m, &it)));
    c.push_back(hash_num(BiMap_iter_get_codomain_element(m, &it)));
  }
  EXPECT_EQ(d, (std::vector<std::intptr_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(c, (std::vector<std::intptr_t>{101, 102, 103, 104, 105}));

  BiMap_clear(m);
  EXPECT_EQ(BiMap_size(m), 0u);
  // Clearing must empty the lookup tables as well as the ordered lists, or old pairs would still
  // be found.
  EXPECT_EQ(BiMap_get(m, hash_word(3)), nullptr);
  BiMap_gen_iter(m, &it);
  EXPECT_TRUE(BiMap_iter_is_end(m, &it));
  BiMap_put(m, hash_word(7), hash_word(8));
  EXPECT_EQ(BiMap_get(m, hash_word(7)), hash_word(8));
  EXPECT_EQ(find_assoc(BiMap_map(m), hash_word(7)), hash_word(8));
  EXPECT_EQ(NodeList_get_length(BiMap_domain(m)), 1);
  BiMap_destroy(m);
}

}  // namespace
