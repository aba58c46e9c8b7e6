// Node walkers and their masters.
#include <cstring>
#include <new>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/NodeWalker_private.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/fatal.h"
#include "kit/Owned.h"
#include "kit/StackRoom.h"

// ---------------------------------------------------------------- walkers

NodeWalker_ptr NodeWalker_create(MarvoEnv_ptr env, const char* name, int low, size_t num, bool can_handle_null) {
  // MMalloc runs no constructor, so the fields mean nothing until node_walker_init has set them.
  NodeWalker_ptr self = (NodeWalker_ptr)MMalloc(sizeof(NodeWalker_TAG));
  node_walker_init(self, env, name, low, num, can_handle_null);
  return self;
}

// Ends in the finalize slot, so a derived walker that stores its own finalizer there is released
// by that one.
void NodeWalker_destroy(NodeWalker_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// Sets up the base part of a walker for the kinds from low up to, but not including, low + num.
// The walker starts with no master and no transformations.
void node_walker_init(NodeWalker_ptr self, MarvoEnv_ptr env, const char* name, int low, size_t num,
                      bool can_handle_null) {
  env_object_init(ENV_OBJECT(self), env);
  // A private copy, so the caller's string may go away; node_walker_deinit frees it.
  self->name = util_strsav(name);
  self->low = low;
  self->num = num;
  self->can_handle_null = can_handle_null;
  self->master = nullptr;
  self->chain = nullptr;
  OBJECT(self)->finalize = node_walker_finalize;
  // A placeholder that stops the program when called. A concrete walker has to store its own copy
  // function before a master holding it can be copied.
  OBJECT(self)->copy = node_walker_copy;

  if (node_env_verbose_level(env) > 8) {
    node_env_log(env, "Created walker '%s' to handle nodes from %d to %lu%s", name, low, (unsigned long)(low + num - 1),
                 can_handle_null ? " (and NULL nodes)\n" : "\n");
  }
}

// Releases what the walker holds but not the record itself, so a derived finalizer can call it and
// then free its larger record. Leaving the master comes first, while the walker is still whole.
void node_walker_deinit(NodeWalker_ptr self) {
  // Taken out by identity, not by name: another walker of the same name
  // must not be unregistered in its place.
  if (self->master != nullptr) master_node_walker_remove(self->master, self);
  delete self->chain;
  self->chain = nullptr;
  MMfree(self->name);
  self->name = nullptr;
  env_object_deinit(ENV_OBJECT(self));
}

void node_walker_finalize(Object_ptr object, void*) {
  NodeWalker_ptr self = NODE_WALKER(object);
  node_walker_deinit(self);
  MMfree(self);
}

// The base cannot know the size of a derived record, so it has no copy to offer; derived types
// allocate their own and call node_walker_copy_aux.
Object_ptr node_walker_copy(const Object_ptr) { error_unreachable_code(); }

// Fills a record the caller has allocated. Name and chain are duplicated because each walker frees
// its own in node_walker_deinit.
void node_walker_copy_aux(const NodeWalker_ptr self, NodeWalker_ptr copy) {
  env_object_copy_aux(ENV_OBJECT(self), ENV_OBJECT(copy));
  copy->name = util_strsav(self->name);
  copy->low = self->low;
  copy->num = self->num;
  copy->can_handle_null = self->can_handle_null;
  // The copy is in no master's list yet, so it must not point to the original's master; whoever
  // registers it sets this.
  copy->master = nullptr;
  copy->chain = self->chain != nullptr ? new std::vector<NodeTransformation>(*self->chain) : nullptr;
}

const char* NodeWalker_get_name(const NodeWalker_ptr self) { return self->name; }

bool NodeWalker_can_handle(const NodeWalker_ptr self, node_ptr n) {
  // Every walker asks here on its way down a tree: one the input nests too
  // deep for the stack stops here, as a command out of memory.
  teld::stack_check();
  // The "no value" marker goes where the null node goes.
  if (n == Nil || n == NODE_NO_VALUE) return self->can_handle_null;
  // The type is read only after the null test, since Nil has no record behind it. The range is
  // half open: low 100 and num 5 accept 100 to 104 and refuse 105.
  const long kind = node_get_type(n);
  return self->low <= kind && kind < (long)self->low + (long)self->num;
}

// Two inclusive ranges overlap when each starts no later than the other ends. With 100 to 104
// registered, a walker starting at 104 collides and one starting at 105 does not. The handling of
// null nodes plays no part in the test.
bool NodeWalker_collides(const NodeWalker_ptr self, const NodeWalker_ptr other) {
  // Ranges are compared in 32-bit signed arithmetic.
  const int32_t a_low = self->low, b_low = other->low;
  // The sum is formed in unsigned arithmetic, where wrapping is defined, and then read back as
  // signed.
  const int32_t a_high = (int32_t)(uint32_t)(a_low + (uint32_t)self->num - 1u);
  const int32_t b_high = (int32_t)(uint32_t)(b_low + (uint32_t)other->num - 1u);
  return b_low <= a_high && a_low <= b_high;
}

// Changes only the back pointer and never adds the walker to the new master's list. Moving between
// two masters first takes it out of the old list; passing null leaves the old list as it is.
void node_walker_set_master(NodeWalker_ptr self, MasterNodeWalker_ptr master) {
  if (self->master == master) return;
  if (self->master != nullptr && master != nullptr) {
    master_node_walker_remove(self->master, self);
  }
  self->master = master;
}

// The transformation is copied, so the caller's may be temporary. The returned index is a
// position, not a lasting handle: after index 0 is removed, the one returned as 1 is found at 0.
int NodeWalker_add_node_transformation(NodeWalker_ptr self, const NodeTransformation* t) {
  if (self->chain == nullptr) self->chain = new std::vector<NodeTransformation>();
  self->chain->push_back(*t);
  return (int)self->chain->size() - 1;
}

void NodeWalker_remove_node_transformation(NodeWalker_ptr self, int index) {
  if (self->chain == nullptr || index < 0 || (size_t)index >= self->chain->size()) {
    error_unreachable_code();
  }
  if (self->chain->size() == 1) {
    // An emptied chain is dropped, so a null chain is the one form of "no transformations" that
    // the run function has to test for.
    delete self->chain;
    self->chain = nullptr;
    return;
  }
  self->chain->erase(self->chain->begin() + index);
}

node_ptr node_walker_run_transformation_chain(const NodeWalker_ptr self, node_ptr node) {
  if (self->chain == nullptr) return node;
  // Runs in the order of adding, each one receiving the result of the one before. A transformation
  // must not add to or remove from this chain while it runs, as that would invalidate the loop's
  // iterator.
  for (const NodeTransformation& t : *self->chain) node = t.fn(self, node, t.arg);
  return node;
}

// ---------------------------------------------------------------- masters

MasterNodeWalker_ptr MasterNodeWalker_create(MarvoEnv_ptr env) {
  MasterNodeWalker_ptr self = (MasterNodeWalker_ptr)MMalloc(sizeof(MasterNodeWalker_TAG));
  master_node_walker_init(self, env);
  return self;
}

void MasterNodeWalker_destroy(MasterNodeWalker_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void master_node_walker_init(MasterNodeWalker_ptr self, MarvoEnv_ptr env) {
  env_object_init(ENV_OBJECT(self), env);
  // The list lives behind a pointer because the record is raw memory in which no vector has been
  // constructed.
  self->walkers = new std::vector<NodeWalker_ptr>();
  OBJECT(self)->finalize = master_node_walker_finalize;
  OBJECT(self)->copy = master_node_walker_copy;
}

// The master owns its walkers and destroys them with itself. The loop ends only because
// node_walker_deinit shortens the list, so a derived finalizer must call it.
void master_node_walker_deinit(MasterNodeWalker_ptr self) {
  // Each walker takes itself out of the list while it is destroyed.
  while (!self->walkers->empty()) {
    NodeWalker_destroy(self->walkers->front());
  }
  // Must wait until the loop is done, because each dying walker still searches this list.
  delete self->walkers;
  self->walkers = nullptr;
  env_object_deinit(ENV_OBJECT(self));
}

void master_node_walker_finalize(Object_ptr object, void*) {
  MasterNodeWalker_ptr self = MASTER_NODE_WALKER(object);
  master_node_walker_deinit(self);
  MMfree(self);
}

void master_node_walker_copy_aux(const MasterNodeWalker_ptr self, MasterNodeWalker_ptr copy) {
  env_object_copy_aux(ENV_OBJECT(self), ENV_OBJECT(copy));
  copy->walkers = new std::vector<NodeWalker_ptr>();
  for (NodeWalker_ptr w : *self->walkers) {
    // Goes through the walker's copy slot, which yields the full derived type. Copies are appended
    // in the original order.
    NodeWalker_ptr wc = NODE_WALKER(Object_copy(OBJECT(w)));
    copy->walkers->push_back(wc);
    node_walker_set_master(wc, copy);
  }
}

Object_ptr master_node_walker_copy(const Object_ptr object) {
  // Allocates exactly the base record; a derived master with more fields needs a copy function of
  // its own.
  MasterNodeWalker_ptr copy = (MasterNodeWalker_ptr)MMalloc(sizeof(MasterNodeWalker_TAG));
  master_node_walker_copy_aux(MASTER_NODE_WALKER(object), copy);
  return OBJECT(copy);
}

// Returns true when the master has taken the walker over, and false when this same walker was
// already in the list. An overlap of ranges goes to node_env_fatal, so that at most one registered
// walker answers for a kind.
bool MasterNodeWalker_register_walker(MasterNodeWalker_ptr self, NodeWalker_ptr walker) {
  MarvoEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  const bool verbose = node_env_verbose_level(env) > 3;
  if (verbose) {
    node_env_log(env, "MasterNodeWalker: registering walker '%s'...", NodeWalker_get_name(walker));
  }
  for (NodeWalker_ptr w : *self->walkers) {
    // Has to precede the collision test, since a walker's range overlaps itself.
    if (w == walker) return false;
    if (NodeWalker_collides(w, walker)) {
      node_env_fatal(env, "The walker '%s' partition collides with the registered walker '%s'\n",
                     NodeWalker_get_name(walker), NodeWalker_get_name(w));
    }
  }
  self->walkers->push_back(walker);
  // Also removes the walker from a master it belonged to before.
  node_walker_set_master(walker, self);
  if (verbose) node_env_log(env, " ok\n");
  return true;
}

// Searches by pointer, frees nothing and does nothing when the walker is not in the list.
void master_node_walker_remove(MasterNodeWalker_ptr self, NodeWalker_ptr walker) {
  for (auto it = self->walkers->begin(); it != self->walkers->end(); ++it) {
    if (*it == walker) {
      self->walkers->erase(it);
      walker->master = nullptr;
      // The erase has invalidated the iterator, so the loop must not go on.
      return;
    }
  }
}

static bool same_name(const char* a, const char* b) {
  // strcmp must not be given null. Two missing names count as equal, a missing one and a real one
  // do not.
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// Hands the first walker of that name, in order of registration, back to the caller, who then has
// to destroy it. Returns null if there is none.
NodeWalker_ptr MasterNodeWalker_unregister_walker(MasterNodeWalker_ptr self, const char* name) {
  for (auto it = self->walkers->begin(); it != self->walkers->end(); ++it) {
    NodeWalker_ptr w = *it;
    if (same_name(w->name, name)) {
      self->walkers->erase(it);
      // Without this the walker would still reach for its former master when it is destroyed.
      w->master = nullptr;
      return w;
    }
  }
  return nullptr;
}

// The walker stays registered and owned by the master, so the caller must not destroy it.
NodeWalker_ptr MasterNodeWalker_get_walker(MasterNodeWalker_ptr self, const char* name) {
  for (NodeWalker_ptr w : *self->walkers) {
    if (same_name(w->name, name)) return w;
  }
  return nullptr;
}

void MasterNodeWalker_install(MasterNodeWalker_ptr self, NodeWalker_ptr walker) {
  // Takes the walker over at once, so it is destroyed on the early return for a null master as
  // well as when registration is refused. Only a successful registration releases it to the
  // master.
  teld::Owned<NodeWalker_destroy> pending(walker);
  if (self == nullptr) return;
  if (MasterNodeWalker_register_walker(self, walker)) pending.release();
}

// A null master or an unknown name is simply ignored.
void MasterNodeWalker_uninstall(MasterNodeWalker_ptr self, const char* name) {
  if (self == nullptr) return;
  NodeWalker_ptr walker = MasterNodeWalker_unregister_walker(self, name);
  if (walker != nullptr) NodeWalker_destroy(walker);
}

// Gives null when the environment holds nothing under the key; install and uninstall accept that
// null, so the result can be passed straight on.
MasterNodeWalker_ptr MasterNodeWalker_of_env(MarvoEnv_ptr env, const char* key) {
  return MarvoEnv_has_value(env, key) ? MASTER_NODE_WALKER(MarvoEnv_get_value(env, key)) : nullptr;
}
