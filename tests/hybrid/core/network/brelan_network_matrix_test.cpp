// The synchronisation matrix: links and their closure, duplicate
// insertions, the vectors of a weak move and the DOT dump; random small
// networks against a closure and an enumeration of moves from the
// definition.
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/Pair.h"
#include "hybrid/core/network/network_fixture.h"

namespace {

// Builds synchronisation matrices from SYNC and WEAK constraints and checks what can be read back
// from them: linked events, shared variables, move vectors and the DOT text. The hand-written
// cases go through make, dump and shared, and each destroys the matrix it made. The random case
// goes through a BrelanNetworkDiscAsync instead, and compares its links and moves with sets worked
// out by closure, well_formed and a subset enumeration. Nodes are compared as pointers, so
// expected and returned nodes must come from the same environment.
class MatrixTest : public NetworkTest {
 protected:
  BrelanNetworkMatrix_ptr make(const std::vector<node_ptr>& constraints, const std::vector<const char*>& names) {
    std::vector<node_ptr> ns;
    for (const char* n : names) ns.push_back(proc(n));
    // The destructor runs after the create call in the return statement, so both lists live
    // through that call and are released on a normal return as well as when an exception leaves
    // it. Only the lists are destroyed here, not the nodes in them.
    struct Lists {
      Olist_ptr cs;
      Olist_ptr nl;
      ~Lists() {
        Olist_destroy(cs);
        Olist_destroy(nl);
      }
    } lists{list_of(constraints), list_of(ns)};
    return BrelanNetworkMatrix_create(env, lists.cs, lists.nl);
  }
  std::string dump(BrelanNetworkMatrix_ptr m) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&text, &size);
    BrelanNetworkMatrix_dump(m, f);
    // open_memstream makes text and size valid only after a flush or close, so the stream is
    // closed before they are read. The buffer then belongs to the caller and is freed once copied.
    std::fclose(f);
    std::string result(text, size);
    std::free(text);
    return result;
  }
  // The event e belongs to p1 and the result to p2; Nil means the two are not linked through e.
  node_ptr shared(BrelanNetworkMatrix_ptr m, const char* p1, const char* e, const char* p2) {
    return BrelanNetworkMatrix_lookup_shared_event(m, proc(p1), atom(e), proc(p2));
  }
};

TEST_F(MatrixTest, NoConstraintsLinkNothing) {
  BrelanNetworkMatrix_ptr m = make({}, {"p", "q"});
  EXPECT_FALSE(BrelanNetworkMatrix_is_event_shared(m, proc("p"), atom("a")));
  Set_t connected = BrelanNetworkMatrix_lookup_connected_process(m, proc("p"));
  EXPECT_TRUE(Set_IsEmpty(connected));
  Set_ReleaseSet(connected);
  // Processes are numbered node1, node2 in the order of the name list, and without links no edge
  // line follows.
  EXPECT_EQ(dump(m),
            "graph {\n  center = true;\n  edge [fontname=\"Courier\", fontsize=10];\n"
            "node1 [shape = circle] [label = \"p\"]\nnode2 [shape = circle] [label = \"q\"]\n}\n");
  BrelanNetworkMatrix_destroy(m);
}

TEST_F(MatrixTest, StrongChainIsClosed) {
  BrelanNetworkMatrix_ptr m = make({sync("p", "q", "a", "b"), sync("q", "r", "b", "c")}, {"p", "q", "r"});
  // p.a is linked to q.b and q.b to r.c, so p.a meets r.c although no constraint names p and r
  // together. The lookup has to work from both ends.
  EXPECT_EQ(shared(m, "p", "a", "r"), atom("c"));
  EXPECT_EQ(shared(m, "r", "c", "p"), atom("a"));
  // A link derived from strong links alone must still count as strong.
  EXPECT_FALSE(BrelanNetworkMatrix_sync_involves_weak(m, proc("p"), atom("a"), proc("r")));
  // b is q's event in this chain; asked as an event of p it has no partner.
  EXPECT_EQ(shared(m, "p", "b", "r"), Nil);
  EXPECT_TRUE(BrelanNetworkMatrix_is_event_shared(m, proc("r"), atom("c")));
  Set_t connected = BrelanNetworkMatrix_lookup_connected_process(m, proc("p"));
  // The two are q, linked directly, and r, reached through q.
  EXPECT_EQ(Set_GiveCardinality(connected), 2);
  Set_ReleaseSet(connected);
  BrelanNetworkMatrix_destroy(m);
}

TEST_F(MatrixTest, SharedVariablesMeetThroughACommonOne) {
  node_ptr x = var_of("p", "x");
  node_ptr y = var_of("q", "y");
  node_ptr z = var_of("r", "z");
  BrelanNetworkMatrix_ptr m =
      make({sync("p", "q", "a", "b", NodeMgr_cons(nodes, x, y)), sync("q", "r", "b", "c", NodeMgr_cons(nodes, y, z))},
           {"p", "q", "r"});
  // The pairs (x, y) and (y, z) have y in common, which leaves x with z for p and r.
  Set_t vars = BrelanNetworkMatrix_get_shared_vars(m, proc("p"), proc("r"));
  ASSERT_EQ(Set_GiveCardinality(vars), 1);
  auto pair = static_cast<node_ptr>(Set_GetMember(vars, Set_GetFirstIter(vars)));
  // Compared as a set, so the order of the two variables inside the pair does not matter.
  EXPECT_EQ(std::set<node_ptr>({car(pair), cdr(pair)}), std::set<node_ptr>({x, z}));
  Set_ReleaseSet(vars);
  // Without times the equality is over the names as they are.
  node_ptr eq = BrelanNetworkMatrix_get_shared_vars_eq(m, proc("p"), atom("a"), 0, proc("q"), Nil, 0);
  EXPECT_NE(eq, ExprMgr_true(em));
  // An event without a link demands no equality, so the result is the constant true.
  EXPECT_EQ(BrelanNetworkMatrix_get_shared_vars_eq(m, proc("p"), atom("zz"), 0, proc("q"), Nil, 0), ExprMgr_true(em));
  BrelanNetworkMatrix_destroy(m);
}

TEST_F(MatrixTest, DuplicateInsertionGoesToTheCallersRegion) {
  const std::vector<node_ptr> cs = {sync("p", "q", "a", "b"), sync("p", "q", "a", "c")};
  BrelanNetworkMatrix_ptr m = nullptr;
  // The second constraint gives p.a a second partner in q, c beside b. The report leaves the
  // region before make returns, so the assignment does not happen and m stays null.
  EXPECT_FALSE(guarded([&] { m = make(cs, {"p", "q"}); }));
  EXPECT_EQ(m, nullptr);
  EXPECT_NE(errors().find("Duplicate insertion in matrix indexes.\n (p1,p2): (p, q) EVENT {a, c}\n"),
            std::string::npos);
  // With no region open the report is printed and the process goes on,
  // keeping the first link.
  m = make(cs, {"p", "q"});
  EXPECT_NE(errors().find("Duplicate insertion in matrix indexes."), std::string::npos);
  EXPECT_EQ(shared(m, "p", "a", "q"), atom("b"));
  BrelanNetworkMatrix_destroy(m);
}

TEST_F(MatrixTest, WeakMoveGivesThreeVectorsInOrder) {
  node_ptr g1 = var_of("p", "g1");
  node_ptr g2 = var_of("q", "g2");
  BrelanNetworkMatrix_ptr m = make({weak("p", "q", "a", "a", g1, g2)}, {"p", "q"});
  Olist_ptr participants = Olist_create();
  Olist_append(participants, Pair_create(proc("p"), atom("a")));
  Olist_append(participants, Pair_create(proc("q"), atom("a")));
  Olist_ptr vectors = BrelanNetworkMatrix_get_sync_vectors(m, participants);
  node_ptr stutter = brelan_utils_get_stutter_event_value(env);
  using Entry = std::pair<node_ptr, node_ptr>;
  // The first vector moves p alone, which needs g2 false and q stuttering; the second moves both
  // under g1 and g2; the third moves q alone with g1 false and p stuttering. Nested vectors are
  // compared, so the order of the vectors and of the entries in each one counts.
  const std::vector<std::vector<Entry>> expected = {
      {{proc("p"), event_eq("p", atom("a"))},
       {proc("q"), ExprMgr_and(em, ExprMgr_not(em, g2), event_eq("q", stutter))}},
      {{proc("q"), ExprMgr_and(em, g2, event_eq("q", atom("a")))},
       {proc("p"), ExprMgr_and(em, g1, event_eq("p", atom("a")))}},
      {{proc("q"), event_eq("q", atom("a"))},
       {proc("p"), ExprMgr_and(em, ExprMgr_not(em, g1), event_eq("p", stutter))}},
  };
  std::vector<std::vector<Entry>> got;
  for (auto* v : Olist_range<Olist_ptr>(vectors)) {
    got.emplace_back();
    for (auto* pair : Olist_range<Pair_ptr>(v)) {
      got.back().emplace_back(static_cast<node_ptr>(Pair_get_first(pair)),
                              static_cast<node_ptr>(Pair_get_second(pair)));
    }
  }
  EXPECT_EQ(got, expected);
  brelan_utils_destroy_sync_vector(vectors);
  // The participants were created by this test and are separate from the result, so their pairs
  // are destroyed one by one before the list.
  for (auto* pair : Olist_range<Pair_ptr>(participants)) Pair_destroy(pair);
  Olist_destroy(participants);
  BrelanNetworkMatrix_destroy(m);
}

TEST_F(MatrixTest, DumpOfTwoProcesses) {
  node_ptr x = var_of("p", "x");
  node_ptr y = var_of("q", "y");
  BrelanNetworkMatrix_ptr m =
      make({sync("p", "q", "a", "b", NodeMgr_cons(nodes, x, y)), weak("q", "p", "c", "d", atom("g"), atom("h"))},
           {"p", "q"});
  // Links between the same two processes share one edge line. The weak link was given from q to p
  // with events c, d and guards g, h; the edge runs from node1 to node2, so it reads d_c and
  // (h,g).
  EXPECT_EQ(dump(m),
            "graph {\n  center = true;\n  edge [fontname=\"Courier\", fontsize=10];\n"
            "node1 [shape = circle] [label = \"p\"]\n"
            "node2 [shape = circle] [label = \"q\"]\n"
            "\"node1\" -- \"node2\" [label = \"a_b_[(p.x,q.y)::(p.x,q.y)], d_c_weak_(h,g)\"]\n"
            "}\n");
  BrelanNetworkMatrix_destroy(m);
}

// ---- Random small networks against the definition ----------------------------------------

// A (process, event) node of the link graph.
using Node = std::pair<int, int>;

// A network as plain indices, so that the expected links can be computed without the matrix. A
// strong link becomes a SYNC constraint, any other a WEAK one.
struct RandomNetwork {
  int processes;
  int events;  // per process, named e0, e1, ...
  struct Link {
    Node a;
    Node b;
    bool strong;
  };
  std::vector<Link> links;
};

// The components of the link graph by a plain fixpoint of reachability.
std::map<Node, std::set<Node>> closure(const RandomNetwork& net) {
  // Each node starts as its own component. A pass joins the sets at both ends of each link and
  // stores the union with every member. With links p.e0-q.e0 and q.e0-r.e1, the first gives {p.e0,
  // q.e0}, the second adds r.e1 and also updates p.e0, and the next pass changes nothing.
  std::map<Node, std::set<Node>> reach;
  for (int p = 0; p < net.processes; ++p) {
    for (int e = 0; e < net.events; ++e) reach[{p, e}] = {{p, e}};
  }
  bool changed = true;
  while (changed) {
    changed = false;
    for (const auto& l : net.links) {
      // A copy is needed, because the loop below overwrites the sets the union is built from.
      std::set<Node> u = reach[l.a];
      u.insert(reach[l.b].begin(), reach[l.b].end());
      for (const Node& n : u) {
        if (reach[n] != u) {
          reach[n] = u;
          changed = true;
        }
      }
    }
  }
  return reach;
}

// Whether every component holds at most one event of each process: the
// networks the closure of the matrix is meant for.
bool well_formed(const std::map<Node, std::set<Node>>& reach) {
  for (const auto& [n, comp] : reach) {
    std::set<int> seen;
    for (const Node& m : comp) {
      // The insertion fails when the process was already seen. Links p.e0-q.e0 and q.e0-p.e1, for
      // example, put two events of p into one component.
      if (!seen.insert(m.first).second) return false;
    }
  }
  return true;
}

// Processes are named by index from p on; the test draws at most four, so the names run from p to
// s.
class MatrixAgainstDefinitionTest : public MatrixTest {
 protected:
  std::string pname(int p) { return std::string(1, static_cast<char>('p' + p)); }
  std::string ename(int e) { return "e" + std::to_string(e); }
};

TEST_F(MatrixAgainstDefinitionTest, ClosureAndMovesAgree) {
  // A fixed seed makes each run draw the same networks.
  std::mt19937 rng(246247);
  int checked = 0;
  int agreed = 0;
  // Networks skipped as not well formed use up a round but are not counted as checked, so the loop
  // ends after 120 checked networks or 300 drawn ones.
  for (int round = 0; round < 300 && checked < 120; ++round) {
    // Two to four processes with one to three events each. A braced list is evaluated from left to
    // right, which keeps the order of the draws fixed.
    RandomNetwork net{2 + static_cast<int>(rng() % 3), 1 + static_cast<int>(rng() % 3), {}};
    const int count = static_cast<int>(rng() % 4);
    for (int c = 0; c < count; ++c) {
      const int p1 = static_cast<int>(rng() % net.processes);
      int p2 = static_cast<int>(rng() % (net.processes - 1));
      // Drawing from one value fewer and stepping over p1 keeps a process from being linked to
      // itself: with three processes and p1 = 1, the draws 0 and 1 become 0 and 2.
      if (p2 >= p1) ++p2;
      net.links.push_back(
          {{p1, static_cast<int>(rng() % net.events)}, {p2, static_cast<int>(rng() % net.events)}, rng() % 2 == 0});
    }
    auto reach = closure(net);
    if (!well_formed(reach)) continue;
    ++checked;

    // A fresh environment per network: declarations do not mix.
    TearDown();
    SetUp();
    std::vector<node_ptr> constraints;
    std::vector<std::string> names;
    for (int p = 0; p < net.processes; ++p) {
      names.push_back(pname(p));
      std::vector<std::string> evs;
      for (int e = 0; e < net.events; ++e) evs.push_back(ename(e));
      events(names.back().c_str(), evs);
    }
    for (const auto& l : net.links) {
      node_ptr g1 = var_of(pname(l.a.first).c_str(), "g");
      node_ptr g2 = var_of(pname(l.b.first).c_str(), "g");
      constraints.push_back(l.strong ? sync(pname(l.a.first).c_str(), pname(l.b.first).c_str(),
                                            ename(l.a.second).c_str(), ename(l.b.second).c_str())
                                     : weak(pname(l.a.first).c_str(), pname(l.b.first).c_str(),
                                            ename(l.a.second).c_str(), ename(l.b.second).c_str(), g1, g2));
    }
    BrelanNetworkDiscAsync_ptr network = BrelanNetworkDiscAsync_create(env, brelan_utils_get_event_symbol(env));
    for (int p = 0; p < net.processes; ++p) {
      Set_t none = Set_MakeEmpty();
      BrelanNetwork_add_process(BRELAN_NETWORK(network), BRELAN_NETWORK_PROCESS(BrelanNetworkProcDisc_create(
                                                             env, proc(names[p].c_str()), none)));
      Set_ReleaseSet(none);
    }
    // With false the matrix is left as it is, so the one update below takes in all constraints and
    // has to come before the matrix is queried.
    for (node_ptr c : constraints) BrelanNetworkAsync_add_sync(network, c, false);
    BrelanNetworkAsync_update_matrix(network);
    // The matrix belongs to the network here: it is used until the end of the round and not
    // destroyed separately.
    BrelanNetworkMatrix_ptr m = BrelanNetworkAsync_get_matrix(network);

    bool ok = true;
    // Links: exactly the pairs of one component in different processes.
    for (const auto& [a, comp] : reach) {
      for (int q = 0; q < net.processes; ++q) {
        if (q == a.first) continue;
        node_ptr expected = Nil;
        for (const Node& b : comp) {
          // At most one member can match, since well_formed allowed one event per process; without
          // a match Nil stays expected.
          if (b.first == q) expected = atom(ename(b.second).c_str());
        }
        node_ptr got = shared(m, names[a.first].c_str(), ename(a.second).c_str(), names[q].c_str());
        if (got != expected) ok = false;
      }
    }
    // Moves: every component gives the subsets of its members closed
    // under strong links (all of them for a strong-only component).
    std::set<std::set<std::set<std::string>>> expected_moves;
    std::set<std::set<Node>> comps;
    // Every member of a component maps to the same set, so collecting the sets keeps one copy per
    // component.
    for (const auto& [a, comp] : reach) comps.insert(comp);
    for (const auto& comp : comps) {
      std::vector<Node> members(comp.begin(), comp.end());
      // The strength of a link is asked of the matrix, not derived from net.links, so the expected
      // moves rest on the matrix's own strong and weak marks.
      auto strong_between = [&](const Node& x, const Node& y) {
        return BrelanNetworkMatrix_lookup_shared_event(m, proc(names[x.first].c_str()), atom(ename(x.second).c_str()),
                                                       proc(names[y.first].c_str())) != Nil &&
               !BrelanNetworkMatrix_sync_involves_weak(m, proc(names[x.first].c_str()), atom(ename(x.second).c_str()),
                                                       proc(names[y.first].c_str()));
      };
      // A component of one event has no pairs and stays strong-only, so its single mask is the
      // full one and the event moves alone.
      bool any_weak = false;
      for (const Node& x : members) {
        for (const Node& y : members) {
          if (x != y && !strong_between(x, y)) any_weak = true;
        }
      }
      std::set<std::set<std::string>> moves;
      // Each bit stands for one member. Starting at 1 leaves out the empty move, and with one
      // event per process there are at most four bits.
      for (unsigned mask = 1; mask < (1u << members.size()); ++mask) {
        if (!any_weak && mask != (1u << members.size()) - 1) continue;
        bool closed = true;
        for (size_t i = 0; i < members.size(); ++i) {
          for (size_t j = 0; j < members.size(); ++j) {
            // A mover may not leave a strongly linked partner behind. With members p, q, r as bits
            // 1, 2, 4, p and q strong and r weakly linked to both, masks 3, 4 and 7 stay while 1,
            // 2, 5 and 6 are dropped.
            if ((mask >> i & 1) && !(mask >> j & 1) && i != j && strong_between(members[i], members[j])) closed = false;
          }
        }
        if (!closed) continue;
        std::set<std::string> movers;
        for (size_t i = 0; i < members.size(); ++i) {
          if (mask >> i & 1) movers.insert(names[members[i].first] + "." + ename(members[i].second));
        }
        moves.insert(movers);
      }
      for (const auto& mv : moves) expected_moves.insert({mv});
    }
    // The movers of each vector: the pairs whose event is not the stutter.
    std::set<std::set<std::set<std::string>>> got_moves;
    Olist_ptr disj = BrelanNetworkDiscAsync_get_disj_events(network);
    node_ptr stutter = brelan_utils_get_stutter_event_value(env);
    // Counted separately because the set would hide a move that is produced twice.
    size_t vector_count = 0;
    for (auto* v : Olist_range<Olist_ptr>(disj)) {
      ++vector_count;
      std::set<std::string> movers;
      for (auto* pair : Olist_range<Pair_ptr>(v)) {
        auto name = static_cast<node_ptr>(Pair_get_first(pair));
        auto c = static_cast<node_ptr>(Pair_get_second(pair));
        // An entry is either the bare event equality or a conjunction with the guard on the left
        // and the equality on the right, as in the weak move test.
        node_ptr eq = node_get_type(c) == AND ? cdr(c) : c;
        if (cdr(eq) == stutter) continue;
        // A process name is a DOT with an empty left side, so its right side gives the plain name,
        // matching the names the expected moves use.
        char* n = sprint_node(MarvoEnv_get_wff_printer(env), cdr(name));
        char* e = sprint_node(MarvoEnv_get_wff_printer(env), cdr(eq));
        movers.insert(std::string(n) + "." + e);
        MMfree(n);
        MMfree(e);
      }
      got_moves.insert({movers});
    }
    brelan_utils_destroy_sync_vector(disj);
    if (got_moves != expected_moves || vector_count != expected_moves.size()) ok = false;
    EXPECT_TRUE(ok) << "round " << round;
    if (ok) ++agreed;
    BrelanNetworkDiscAsync_destroy(network);
  }
  // Fails if too many draws were skipped for the comparison to mean much.
  EXPECT_GT(checked, 50);
  std::printf("matrix closure and moves: %d of %d networks agree\n", agreed, checked);
  RecordProperty("agreement", std::to_string(agreed) + "/" + std::to_string(checked));
}

}  // namespace
