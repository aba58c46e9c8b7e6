// Networks of processes: the process list and its iterators, alphabets,
// the constraint iterator and the lazily updated matrix.
#include <string>
#include <vector>

#include "checker/core/utils/Pair.h"
#include "hybrid/core/network/network_fixture.h"

namespace {

// Exercises networks of processes: counting, finding and walking them, detecting behaviour shared
// through variables, and keeping constraints and matrix in step. The helper add puts a hybrid
// process into a network and returns it, so tests can compare pointers with what walk and the
// lookups give. Each test destroys the network it created and does not destroy the added processes
// itself. In the asynchronous cases events are declared before the constraints, and the matrix
// must be updated before links show up.
class BrelanNetworkTest : public NetworkTest {
 protected:
  BrelanNetworkProcess_ptr add(BrelanNetwork_ptr net, node_ptr name) {
    Set_t none = Set_MakeEmpty();
    auto* p = BRELAN_NETWORK_PROCESS(BrelanNetworkProcHybrid_create(env, name, none));
    Set_ReleaseSet(none);
    BrelanNetwork_add_process(net, p);
    return p;
  }
  // Collects the processes in iteration order, so the comparisons check order as well as
  // membership.
  std::vector<BrelanNetworkProcess_ptr> walk(BrelanNetwork_ptr net, int filter) {
    std::vector<BrelanNetworkProcess_ptr> result;
    for (BrelanNetworkIter it = BrelanNetworkIter_get_first(net, filter); !BrelanNetworkIter_is_end(it);
         it = BrelanNetworkIter_get_next(it)) {
      result.push_back(BrelanNetworkIter_get_proc(it));
    }
    return result;
  }
};

TEST_F(BrelanNetworkTest, ProcessesAndIterators) {
  BrelanNetworkHybridAsync_ptr async = BrelanNetworkHybridAsync_create(env, brelan_utils_get_event_symbol(env));
  BrelanNetwork_ptr net = BRELAN_NETWORK(async);
  // The process named Nil is the main one. It counts in the total of 3 but not among the 2
  // children, and the named filter skips it.
  BrelanNetworkProcess_ptr main = add(net, Nil);
  BrelanNetworkProcess_ptr p = add(net, proc("p"));
  BrelanNetworkProcess_ptr q = add(net, proc("q"));
  EXPECT_EQ(BrelanNetwork_get_proc_count(net), 3);
  EXPECT_TRUE(BrelanNetwork_has_main(net));
  EXPECT_EQ(BrelanNetwork_get_children_count(net), 2);
  EXPECT_EQ(walk(net, BRELAN_NETWORK_ITER_NAMED), (std::vector<BrelanNetworkProcess_ptr>{p, q}));
  EXPECT_EQ(walk(net, BRELAN_NETWORK_ITER_MAIN), (std::vector<BrelanNetworkProcess_ptr>{main}));
  EXPECT_EQ(walk(net, BRELAN_NETWORK_ITER_ALL), (std::vector<BrelanNetworkProcess_ptr>{main, p, q}));
  EXPECT_EQ(BrelanNetwork_find_process_by_name(net, Nil), main);
  EXPECT_EQ(BrelanNetwork_find_process_by_name(net, proc("q")), q);
  EXPECT_EQ(BrelanNetwork_find_process_by_name(net, proc("z")), nullptr);
  BrelanNetworkHybridAsync_destroy(async);
}

TEST_F(BrelanNetworkTest, SharedBehaviourIsAbstractForPlainNetworks) {
  BrelanNetworkSync_ptr net = BrelanNetworkSync_create(env);
  // The plain synchronous network has no implementation of this query, so the call reports an
  // error and leaves the region.
  EXPECT_FALSE(guarded([&] { BrelanNetwork_has_shared_behaviors(net); }));
  EXPECT_NE(errors().find("BrelanNetwork_has_shared_behaviors: Pure virtual method not implemented"),
            std::string::npos);
  BrelanNetworkSync_destroy(net);
}

TEST_F(BrelanNetworkTest, HybridProcessesReadingOthersShareBehaviour) {
  node_ptr px = var_of("p", "x");
  node_ptr qy = var_of("q", "y");
  SymbLayer_declare_state_var(layer, px, SymbTablePkg_continuous_type(env));
  SymbLayer_declare_state_var(layer, qy, SymbTablePkg_real_type(env));
  BrelanNetworkHybridAsync_ptr async = BrelanNetworkHybridAsync_create(env, brelan_utils_get_event_symbol(env));
  // Only p.x is given to the process; q.y stays foreign to it, which the sharing check below
  // depends on.
  Set_t vars = Set_MakeSingleton(px);
  auto* p = BrelanNetworkProcHybrid_create(env, proc("p"), vars);
  Set_ReleaseSet(vars);
  BrelanNetwork_add_process(BRELAN_NETWORK(async), BRELAN_NETWORK_PROCESS(p));
  Set_t cont = BrelanNetworkProcHybrid_get_cont_vars(p);
  EXPECT_EQ(Set_GiveCardinality(cont), 1);
  Set_ReleaseSet(cont);
  BrelanSymbolicHA_add_invar_expr(BrelanNetworkProcHybrid_get_symbolic_ha(p), op(LT, px, num(3)));
  // The invariant reads p's own variable and a number, so nothing is shared yet.
  EXPECT_FALSE(BrelanNetwork_has_shared_behaviors(BRELAN_NETWORK(async)));
  // The transition also reads q.y, which is enough to count as sharing even though no process q
  // was added to the network.
  BrelanSymbolicHA_add_trans_expr(BrelanNetworkProcHybrid_get_symbolic_ha(p), op(LT, px, qy));
  EXPECT_TRUE(BrelanNetwork_has_shared_behaviors(BRELAN_NETWORK(async)));
  BrelanNetworkHybridAsync_destroy(async);
}

TEST_F(BrelanNetworkTest, AlphabetsAndTheLazyMatrix) {
  events("p", {"a", "b"});
  events("q", {"c"});
  BrelanNetworkDiscAsync_ptr async = BrelanNetworkDiscAsync_create(env, brelan_utils_get_event_symbol(env));
  BrelanNetwork_ptr net = BRELAN_NETWORK(async);
  BrelanNetworkProcess_ptr p = add(net, proc("p"));
  add(net, proc("q"));
  node_ptr w = weak("p", "q", "b", "c", ExprMgr_true(em), ExprMgr_true(em));
  node_ptr s = sync("p", "q", "a", "c");
  // The flag false only stores the constraint and leaves the matrix unchanged until the explicit
  // update.
  BrelanNetworkAsync_add_sync(async, w, false);
  // Not yet in the matrix.
  EXPECT_EQ(BrelanNetworkAsync_lookup_shared_event(async, proc("p"), atom("a"), proc("q")), Nil);
  BrelanNetworkAsync_add_sync(async, s, false);
  BrelanNetworkAsync_update_matrix(async);
  EXPECT_EQ(BrelanNetworkAsync_lookup_shared_event(async, proc("p"), atom("a"), proc("q")), atom("c"));

  Set_t all = BrelanNetworkAsync_get_proc_alphabet(async, p);
  EXPECT_EQ(Set_GiveCardinality(all), 2);
  Set_ReleaseSet(all);
  Set_t local = BrelanNetworkAsync_get_local_alphabet(async, p);
  // Both events of p occur in a constraint, a in the strong one and b in the weak one, so none is
  // left as local.
  EXPECT_TRUE(Set_IsEmpty(local));
  Set_ReleaseSet(local);

  std::vector<node_ptr> strong;
  // Filter 1 gives the strong constraints only, while 3 below gives strong and weak ones in the
  // order they were added.
  for (BrelanSyncIter it = BrelanSyncIter_get_first(async, 1); !BrelanSyncIter_is_end(it);
       it = BrelanSyncIter_get_next(it)) {
    strong.push_back(BrelanSyncIter_get_sync(it));
  }
  EXPECT_EQ(strong, std::vector<node_ptr>{s});
  std::vector<node_ptr> every;
  for (BrelanSyncIter it = BrelanSyncIter_get_first(async, 3); !BrelanSyncIter_is_end(it);
       it = BrelanSyncIter_get_next(it)) {
    every.push_back(BrelanSyncIter_get_sync(it));
  }
  EXPECT_EQ(every, (std::vector<node_ptr>{w, s}));

  Set_t neighbours = BrelanNetworkAsync_get_neighbor_processes(async, proc("q"));
  // Two constraints link p and q, yet p is reported once, and as the process object rather than
  // its name.
  ASSERT_EQ(Set_GiveCardinality(neighbours), 1);
  EXPECT_EQ(Set_GetMember(neighbours, Set_GetFirstIter(neighbours)), p);
  Set_ReleaseSet(neighbours);
  BrelanNetworkDiscAsync_destroy(async);
}

TEST_F(BrelanNetworkTest, LocalEventsMoveAlone) {
  // The stutter value is declared among p's events to check that it does not yield a move of its
  // own.
  events("p", {"a", "b", "stutter"});
  events("q", {"c"});
  BrelanNetworkDiscAsync_ptr async = BrelanNetworkDiscAsync_create(env, brelan_utils_get_event_symbol(env));
  add(BRELAN_NETWORK(async), proc("p"));
  add(BRELAN_NETWORK(async), proc("q"));
  // With true no separate update call is needed before the moves are read.
  BrelanNetworkAsync_add_sync(async, sync("p", "q", "a", "c"), true);
  Olist_ptr disj = BrelanNetworkDiscAsync_get_disj_events(async);
  // p.a with q.c together, p.b alone; the stutter value gives nothing.
  ASSERT_EQ(Olist_get_size(disj), 2);
  std::vector<int> sizes;
  for (auto* v : Olist_range<Olist_ptr>(disj)) sizes.push_back(Olist_get_size(v));
  // The synchronised move with its two entries comes first, followed by the single entry of the
  // local event b.
  EXPECT_EQ(sizes, (std::vector<int>{2, 1}));
  // The helper releases the result in one call, so the inner lists must not be used after it.
  brelan_utils_destroy_sync_vector(disj);
  BrelanNetworkDiscAsync_destroy(async);
}

}  // namespace
