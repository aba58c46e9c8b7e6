// The translation framework: composite maps against the relational
// composition of random bijection tables, caching, flattening a chain,
// abstract slots, and a composite over test translations.
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "checker/core/whole_env_fixture.h"
#include "hybrid/core/translate/BrelanTranslate_private.h"

namespace {

// atom() is protected in the fixture; the generator needs it.
class TranslateMapTest : public WholeEnvTest {
 public:
  node_ptr atom_of(const char* name) { return atom(name); }
};

// Names an object by layer and index, so layer 2 and index 3 give the atom "o2_3". The test
// compares nodes by address and so relies on equal arguments giving the same node.
node_ptr obj(TranslateMapTest* t, int layer, int i) {
  return t->atom_of(("o" + std::to_string(layer) + "_" + std::to_string(i)).c_str());
}

// Each round builds the same chain twice, once as translation maps and once as plain index tables,
// and compares the composite map with the composition worked out by hand. A chain of s steps runs
// over the s + 1 layers 0 to s.
TEST_F(TranslateMapTest, ChainsAgreeWithTheRelationalComposition) {
  // The fixed seed repeats the same chains with the same standard library, so the round number in
  // a failure message is enough to find the case again.
  std::mt19937 rng(249150);
  int agreed = 0;
  const int rounds = 200;
  for (int round = 0; round < rounds; ++round) {
    const int steps = 1 + static_cast<int>(rng() % 3);
    const int n = 1 + static_cast<int>(rng() % 6);
    std::vector<BrelanTranslateMap_ptr> maps;
    // forward[s]: object index of layer s to its image in layer s + 1.
    std::vector<std::map<int, int>> forward(steps);
    for (int s = 0; s < steps; ++s) {
      std::vector<int> targets(n);
      for (int i = 0; i < n; ++i) targets[i] = i;
      // A shuffled permutation gives no two objects the same image. Leaving entries out below
      // keeps the map one-to-one, which the backward lookups need.
      std::shuffle(targets.begin(), targets.end(), rng);
      BrelanTranslateMap_ptr m = BrelanTranslateMap_create();
      for (int i = 0; i < n; ++i) {
        if (rng() % 4 == 0) continue;  // a break in the chain
        forward[s][i] = targets[i];
        BrelanTranslateMap_add_symb_bijection(m, obj(this, s, i), obj(this, s + 1, targets[i]));
      }
      maps.push_back(m);
    }
    Olist_ptr list = Olist_create();
    for (auto* m : maps) Olist_append(list, m);
    BrelanTranslateCompMap_ptr comp = BrelanTranslateCompMap_create(list);
    // The list is dropped as soon as the composite exists. The maps named in it remain the test's
    // and must outlive the composite, which still asks them.
    Olist_destroy(list);
    BrelanTranslateMap_ptr cm = BRELAN_TRANSLATE_MAP(comp);

    std::map<int, int> expected;  // the composition, first layer to last
    // With forward[0] = {0:1, 1:0} and forward[1] = {1:0}, object 0 goes 0, 1, 0 and gives
    // expected[0] = 0. Object 1 goes to 0, finds no entry in the second step and gets no entry in
    // expected.
    for (int i = 0; i < n; ++i) {
      int x = i;
      bool whole = true;
      for (int s = 0; s < steps && whole; ++s) {
        auto it = forward[s].find(x);
        whole = it != forward[s].end();
        if (whole) x = it->second;
      }
      if (whole) expected[i] = x;
    }
    bool ok = true;
    for (int i = 0; i < n; ++i) {
      node_ptr want = expected.count(i) != 0 ? obj(this, steps, expected[i]) : Nil;
      if (BrelanTranslateMap_get_dst_symbol(cm, obj(this, 0, i)) != want) ok = false;
      // The backward lookup starts from the image, so it can be asked just where the chain is
      // whole.
      if (want != Nil && BrelanTranslateMap_get_src_symbol(cm, want) != obj(this, 0, i)) ok = false;
    }
    // The chain flattened holds exactly the composition.
    BrelanTranslateCompMap_update(comp);
    BrelanTranslateMap_ptr flat = BrelanTranslateMap_copy_assoc(cm);
    Vector_ptr keys = BrelanTranslateMap_get_obj_vec(flat, BRELAN_TRANSLATE_SYMBOL, false);
    // Equal sizes together with the loop below prove equality: each expected pair is found, and
    // the count leaves no room for an extra one.
    if (Vector_size(keys) != expected.size()) ok = false;
    for (const auto& [i, j] : expected) {
      if (BrelanTranslateMap_get_dst_symbol(flat, obj(this, 0, i)) != obj(this, steps, j)) ok = false;
    }
    Vector_destroy(keys);
    BrelanTranslateMap_destroy(flat);
    // EXPECT instead of ASSERT lets a failing round reach its clean-up and the later rounds run,
    // so the agreement figure covers all of them.
    EXPECT_TRUE(ok) << "round " << round;
    if (ok) ++agreed;
    BrelanTranslateCompMap_destroy(comp);
    for (auto* m : maps) BrelanTranslateMap_destroy(m);
  }
  std::printf("composite maps: %d of %d chains agree\n", agreed, rounds);
  RecordProperty("agreement", std::to_string(agreed) + "/" + std::to_string(rounds));
}

// The second map starts empty, so the chain from a stops at b. Had that failure been cached, the
// pair added to the second map later would stay hidden.
TEST_F(TranslateMapTest, BrokenChainCachesNothingUntilTheStepLearns) {
  BrelanTranslateMap_ptr first = BrelanTranslateMap_create();
  BrelanTranslateMap_ptr second = BrelanTranslateMap_create();
  BrelanTranslateMap_add_symb_bijection(first, atom("a"), atom("b"));
  Olist_ptr list = Olist_create();
  Olist_append(list, first);
  Olist_append(list, second);
  BrelanTranslateCompMap_ptr comp = BrelanTranslateCompMap_create(list);
  Olist_destroy(list);
  BrelanTranslateMap_ptr cm = BRELAN_TRANSLATE_MAP(comp);
  EXPECT_EQ(BrelanTranslateMap_get_dst_symbol(cm, atom("a")), Nil);
  // Reads the composite's own table, since a lookup through the interface could fill the cache it
  // is meant to inspect.
  EXPECT_EQ(find_assoc(cm->src2dst[BRELAN_TRANSLATE_SYMBOL], atom("a")), nullptr);
  BrelanTranslateMap_add_symb_bijection(second, atom("b"), atom("c"));
  EXPECT_EQ(BrelanTranslateMap_get_dst_symbol(cm, atom("a")), atom("c"));
  EXPECT_EQ(find_assoc(cm->src2dst[BRELAN_TRANSLATE_SYMBOL], atom("a")), atom("c"));
  // A pair removed from a step stays known to the cache until an update.
  BrelanTranslateMap_remove_symb_bijection(second, atom("b"), atom("c"));
  EXPECT_EQ(BrelanTranslateMap_get_dst_symbol(cm, atom("a")), atom("c"));
  BrelanTranslateCompMap_update(comp);
  EXPECT_EQ(BrelanTranslateMap_get_dst_symbol(cm, atom("a")), Nil);
  BrelanTranslateCompMap_destroy(comp);
  BrelanTranslateMap_destroy(first);
  BrelanTranslateMap_destroy(second);
}

// A test translation: no destination environment, properties carried by
// a rename table given by the test.
struct RenameTranslation {
  // Must stay the first member: the code casts between a pointer to the base and a pointer to the
  // whole struct.
  BrelanTranslateBase_TAG base;
  // Borrowed from the test, which must keep the table alive as long as the translation may be
  // asked.
  std::map<Prop_ptr, Prop_ptr>* renames;
  int* calls;
};

// Counts the call before looking at the map, so even a question the map can answer shows up in the
// counter. A property missing from both the map and the table makes at() throw.
Prop_ptr rename_trans_prop(BrelanTranslateBase_ptr self, Prop_ptr p) {
  auto* t = reinterpret_cast<RenameTranslation*>(self);
  ++*t->calls;
  Prop_ptr known = BrelanTranslateMap_get_dst_prop(self->map, p);
  if (known != nullptr) return known;
  Prop_ptr d = t->renames->at(p);
  BrelanTranslateMap_add_prop_bijection(self->map, p, d);
  return d;
}
bool rename_is_abstract(BrelanTranslateBase_ptr) { return false; }
// The base is taken down before its memory is released. The rename table and the counter belong to
// the test and are left alone.
void rename_finalize(Object_ptr object, void*) {
  brelan_translate_base_deinit(BRELAN_TRANSLATE_BASE(object));
  MMfree(object);
}

// Replaces two slots after the base is initialised and leaves translate as it was, which the test
// of the unoverridden slot depends on.
BrelanTranslateBase_ptr rename_create(MarvoEnv_ptr env, std::map<Prop_ptr, Prop_ptr>* renames, int* calls) {
  auto* self = static_cast<RenameTranslation*>(MMalloc(sizeof(RenameTranslation)));
  BrelanTranslateBase_ptr base = BRELAN_TRANSLATE_BASE(self);
  brelan_translate_base_init(base, env, nullptr, nullptr, false);
  OBJECT(self)->finalize = rename_finalize;
  base->trans_prop = rename_trans_prop;
  base->is_dst_abstract = rename_is_abstract;
  self->renames = renames;
  self->calls = calls;
  return base;
}

// The first step knows p0 to p1 and the second p1 to p2, so the composite must feed the result of
// one step to the next. Both steps share one counter: the first question costs two calls, one for
// each step.
TEST_F(TranslateMapTest, CompositeTranslationCarriesPropertiesThroughTheSteps) {
  // Property objects are only compared by address here.
  auto* p0 = reinterpret_cast<Prop_ptr>(atom("p0"));
  auto* p1 = reinterpret_cast<Prop_ptr>(atom("p1"));
  auto* p2 = reinterpret_cast<Prop_ptr>(atom("p2"));
  std::map<Prop_ptr, Prop_ptr> first{{p0, p1}};
  std::map<Prop_ptr, Prop_ptr> second{{p1, p2}};
  int calls = 0;
  BrelanTranslateBase_ptr a = rename_create(env, &first, &calls);
  BrelanTranslateBase_ptr b = rename_create(env, &second, &calls);
  Olist_ptr steps = Olist_create();
  Olist_append(steps, a);
  Olist_append(steps, b);
  BrelanTranslateComp_ptr comp = BrelanTranslateComp_create(steps);
  Olist_destroy(steps);
  BrelanTranslateBase_ptr c = BRELAN_TRANSLATE_BASE(comp);
  EXPECT_EQ(BrelanTranslateBase_trans_prop(c, p0), p2);
  EXPECT_EQ(calls, 2);
  // Known now to the composite map: the steps are not asked again.
  EXPECT_EQ(BrelanTranslateBase_trans_prop(c, p0), p2);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(BrelanTranslateBase_is_dst_abstract(c));
  EXPECT_EQ(BrelanTranslateBase_get_opt(c), nullptr);
  EXPECT_EQ(BrelanTranslateBase_get_src_env(c), env);
  // The iterator starts at the first step applied, in the order of the list given at creation.
  EXPECT_EQ(static_cast<BrelanTranslateBase_ptr>(Oiter_element(BrelanTranslateComp_get_trans_list_iter(comp))), a);
  BrelanTranslateComp_destroy(comp);
  // The composite does not own its steps, so they are destroyed separately and after it.
  BrelanTranslateBase_destroy(a);
  BrelanTranslateBase_destroy(b);
}

TEST_F(TranslateMapTest, UnoverriddenSlotIsAnInternalError) {
  BrelanTranslateBase_ptr t = nullptr;
  auto* renames = new std::map<Prop_ptr, Prop_ptr>();
  int calls = 0;
  t = rename_create(env, renames, &calls);
  // The error ends the guarded call, and ErrorMgr_protect reports that as false instead of letting
  // it end the test.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { BrelanTranslateBase_translate(t); }));
  EXPECT_NE(errors().find("BrelanTranslateBase: Pure virtual method not implemented\n"), std::string::npos);
  BrelanTranslateBase_destroy(t);
  delete renames;
}

}  // namespace
