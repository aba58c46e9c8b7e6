/* BuDDy's C interface as the peer benchmark calls it: compiled as C, so
   that the library's C++ layer stays out, and handed to the C++ side as
   plain functions over BuDDy's integer handles. */
#include <bdd.h>

void peer_buddy_init(int nodes, int cache, int vars) {
  bdd_init(nodes, cache);
  bdd_gbc_hook(NULL);
  bdd_setvarnum(vars);
}
void peer_buddy_done(void) { bdd_done(); }
int peer_buddy_true(void) { return bdd_addref(bdd_true()); }
int peer_buddy_false(void) { return bdd_addref(bdd_false()); }
int peer_buddy_var(int i) { return bdd_ithvar(i); }
int peer_buddy_nvar(int i) { return bdd_nithvar(i); }
int peer_buddy_and(int f, int g) { return bdd_addref(bdd_and(f, g)); }
int peer_buddy_or(int f, int g) { return bdd_addref(bdd_or(f, g)); }
int peer_buddy_xor(int f, int g) { return bdd_addref(bdd_apply(f, g, bddop_xor)); }
void peer_buddy_release(int f) { bdd_delref(f); }
double peer_buddy_satcount(int f) { return bdd_satcount(f); }
long peer_buddy_nodes(int f) { return bdd_nodecount(f); }
long peer_buddy_shared(int* fs, int n) { return bdd_anodecount(fs, n); }
