// Consistency checks of the unique tables, the heap profile and printers
// of nodes and variable groups.
#include <algorithm>

#include "bdd/bdxInt.h"
#include "bdd/st.h"

namespace {

unsigned long addr(const void* p) { return static_cast<unsigned long>(bdxWord(p)); }

// Adds one edge into node to the census; false when the table cannot grow.
bool countEdge(StHashTable* edgeTable, DiagramNode* node) {
  // The edge count lives in the value word of the table entry itself, cast between pointer and
  // integer, so nothing is allocated per node. The count relies on a new entry starting at null:
  // three edges into one node leave the value 3.
  void** slot;
  if (st_find_or_add(edgeTable, node, &slot) == ST_OUT_OF_MEM) return false;
  *slot = reinterpret_cast<void*>(reinterpret_cast<std::intptr_t>(*slot) + 1);
  return true;
}

}  // namespace

void bdxPrintNode(DiagramNode* f, std::FILE* fp) {
  // Callers may hand in a complemented edge, so the mark is stripped before any field is read. The
  // children are printed as stored, which lets a complement mark on the else edge show up in the
  // address.
  f = Bdx_Regular(f);
  std::fprintf(fp, "       node 0x%lx, id = %d, ref = %d, then = 0x%lx, else = 0x%lx\n", addr(f),
               static_cast<int>(f->index), static_cast<int>(f->ref), addr(f->T), addr(f->E));
}

// Returns -1 when the edge census cannot be allocated or grown, 1 when a check has set flag, and 0
// otherwise. Every live node found in the first two passes adds its two outgoing edges to
// edgeTable; the last pass compares those counts with the reference counts.
int Bdx_DebugCheck(BdxManager* dd) {
  StHashTable* edgeTable = st_init_table(st_ptrcmp, st_ptrhash);
  if (edgeTable == nullptr) return -1;
  int flag = 0;
  // Shared exit for failures after the table exists. It gives up the findings gathered in flag,
  // though messages already written stay in dd->err.
  auto fail = [&]() {
    st_free_table(edgeTable);
    return -1;
  };
  for (int i = 0; i < dd->size; i++) {
    int index = dd->invPerm[i];
    // perm maps an index to its level and invPerm maps a level back to its index, so going there
    // and back must return to i. If invPerm[2] is 5, perm[5] has to be 2.
    if (i != dd->perm[index]) {
      std::fprintf(dd->err, "Permutation corrupted: invperm[%d] = %d\t perm[%d] = %d\n", i, index, index,
                   dd->perm[index]);
    }
    UniqueSubtable* st = &dd->subtables[i];
    unsigned int totalNode = 0;
    unsigned int deadNode = 0;
    for (unsigned int j = 0; j < st->slots; j++) {
      // Chains of the BDD subtables end at the address of dd->sentinel, not at null. The ZDD and
      // constant tables further down end at null, so the loop conditions cannot be exchanged.
      for (DiagramNode* f = st->nodeList[j]; f != &dd->sentinel; f = f->next) {
        totalNode++;
        // This test has to come first, because the checks below dereference both children. A node
        // rejected here still counts in totalNode but not in deadNode.
        if (f->T == nullptr || f->E == nullptr) {
          flag = 1;
          std::fprintf(dd->err, "Error: node has illegal Then or Else pointers\n");
          bdxPrintNode(f, dd->err);
          continue;
        }
        // A dead node stays in its chain and is merely tallied. Its children may be dead as well,
        // and its edges must stay out of the census, which covers edges from live nodes.
        if (f->ref == 0) {
          deadNode++;
          continue;
        }
        DiagramNode* T = f->T;
        // An else edge may legally carry the complement mark, so its node is reached through
        // Bdx_Regular. T keeps its mark for now, because a marked then edge is itself an error
        // tested below.
        DiagramNode* E = Bdx_Regular(f->E);
        if (static_cast<int>(f->index) != index) {
          flag = 1;
          std::fprintf(dd->err, "Error: node has illegal index\n");
          bdxPrintNode(f, dd->err);
        }
        // Order invariant: both children sit at levels strictly greater than i, that is, below
        // this node. A child at the same level is as wrong as one above.
        if (bdxI(dd, Bdx_Regular(T)->index) <= static_cast<unsigned int>(i) ||
            bdxI(dd, E->index) <= static_cast<unsigned int>(i)) {
          flag = 1;
          std::fprintf(dd->err, "Error: node has illegal children\n");
          bdxPrintNode(f, dd->err);
        }
        // In canonical form the then edge is not complemented. Without this rule a function could
        // be stored as two different nodes, and comparing pointers would no longer decide
        // equality.
        if (Bdx_IsComplement(T)) {
          flag = 1;
          std::fprintf(dd->err, "Error: node has illegal form\n");
          bdxPrintNode(f, dd->err);
        }
        // The raw edges are compared, mark included. Children T and NOT T are a legal pair, while
        // two equal edges make the node redundant, since it would not depend on its variable.
        if (T == f->E) {
          flag = 1;
          std::fprintf(dd->err, "Error: node has identical children\n");
          bdxPrintNode(f, dd->err);
        }
        // A live node holds a reference on both children, so neither of them can have a count of
        // zero.
        if (Bdx_Regular(T)->ref == 0 || E->ref == 0) {
          flag = 1;
          std::fprintf(dd->err, "Error: live node has dead children\n");
          bdxPrintNode(f, dd->err);
        }
        // Edges are filed under the unmarked address, so plain and complemented edges into one
        // node add up in a single entry.
        if (!countEdge(edgeTable, Bdx_Regular(T)) || !countEdge(edgeTable, E)) return fail();
      }
    }
    // st->keys includes the dead nodes, and st->dead says how many of them there are. A subtable
    // with 5 nodes in its chains, 2 of them unreferenced, must record keys 5 and dead 2.
    if (totalNode != st->keys) {
      flag = 1;
      std::fprintf(dd->err, "Error: wrong number of total nodes\n");
    }
    if (deadNode != st->dead) {
      flag = 1;
      std::fprintf(dd->err, "Error: wrong number of dead nodes\n");
    }
  }

  for (int i = 0; i < dd->zddSize; i++) {
    int index = dd->zddInvPerm[i];
    // ZDD variables have an order of their own, so this pass uses the zdd permutations and bdxIZ
    // throughout. It feeds the same edgeTable, because both kinds of diagram can point to the same
    // constant nodes.
    if (i != dd->zddPerm[index]) {
      std::fprintf(dd->err, "Permutation corrupted: invpermZ[%d] = %d\t permZ[%d] = %d in ZDD\n", i, index, index,
                   dd->zddPerm[index]);
    }
    UniqueSubtable* st = &dd->zddSubtables[i];
    unsigned int totalNode = 0;
    unsigned int deadNode = 0;
    for (unsigned int j = 0; j < st->slots; j++) {
      for (DiagramNode* f = st->nodeList[j]; f != nullptr; f = f->next) {
        totalNode++;
        if (f->T == nullptr || f->E == nullptr) {
          flag = 1;
          std::fprintf(dd->err, "Error: ZDD node has illegal Then or Else pointers\n");
          bdxPrintNode(f, dd->err);
          continue;
        }
        if (f->ref == 0) {
          deadNode++;
          continue;
        }
        if (static_cast<int>(f->index) != index) {
          flag = 1;
          std::fprintf(dd->err, "Error: ZDD node has illegal index\n");
          bdxPrintNode(f, dd->err);
        }
        // Complement marks have no meaning in a ZDD, so both edges must be plain, unlike in the
        // BDD pass, where the else edge may be marked.
        if (Bdx_IsComplement(f->T) || Bdx_IsComplement(f->E)) {
          flag = 1;
          std::fprintf(dd->err, "Error: ZDD node has complemented children\n");
          bdxPrintNode(f, dd->err);
        }
        DiagramNode* T = Bdx_Regular(f->T);
        DiagramNode* E = Bdx_Regular(f->E);
        if (bdxIZ(dd, T->index) <= static_cast<unsigned int>(i) ||
            bdxIZ(dd, E->index) <= static_cast<unsigned int>(i)) {
          flag = 1;
          std::fprintf(dd->err, "Error: ZDD node has illegal children\n");
          bdxPrintNode(f, dd->err);
          bdxPrintNode(T, dd->err);
          bdxPrintNode(E, dd->err);
        }
        // Zero suppression: a node whose then child is the empty set must not exist, as its else
        // child already stands for the same family. Equal children, on the other hand, are legal
        // in a ZDD and go untested.
        if (f->T == dd->falseLeaf) {
          flag = 1;
          std::fprintf(dd->err, "Error: ZDD node has zero then child\n");
          bdxPrintNode(f, dd->err);
        }
        if (T->ref == 0 || E->ref == 0) {
          flag = 1;
          std::fprintf(dd->err, "Error: ZDD live node has dead children\n");
          bdxPrintNode(f, dd->err);
        }
        if (!countEdge(edgeTable, f->T) || !countEdge(edgeTable, f->E)) return fail();
      }
    }
    if (totalNode != st->keys) {
      flag = 1;
      std::fprintf(dd->err, "Error: wrong number of total nodes in ZDD\n");
    }
    if (deadNode != st->dead) {
      flag = 1;
      std::fprintf(dd->err, "Error: wrong number of dead nodes in ZDD\n");
    }
  }

  {
    // Constants have no children, so they add no edges and just their index and the two counters
    // are checked.
    UniqueSubtable* st = &dd->constants;
    unsigned int totalNode = 0;
    unsigned int deadNode = 0;
    for (unsigned int j = 0; j < st->slots; j++) {
      for (DiagramNode* f = st->nodeList[j]; f != nullptr; f = f->next) {
        totalNode++;
        if (f->ref == 0) {
          deadNode++;
        } else if (f->index != BDX_CONST_INDEX) {
          flag = 1;
          std::fprintf(dd->err, "Error: node has illegal index\n");
          std::fprintf(dd->err, "       node 0x%lx, id = %d, ref = %d, value = %g\n", addr(f),
                       static_cast<int>(f->index), static_cast<int>(f->ref), static_cast<double>(f->value));
        }
      }
    }
    if (totalNode != st->keys) {
      flag = 1;
      std::fprintf(dd->err, "Error: wrong number of total nodes in constants\n");
    }
    if (deadNode != st->dead) {
      flag = 1;
      std::fprintf(dd->err, "Error: wrong number of dead nodes in constants\n");
    }
  }

  // The census is complete at this point, since both passes over the internal nodes have finished.
  StGenerator* gen = st_init_gen(edgeTable);
  if (gen == nullptr) return fail();
  void* key;
  void* value;
  while (st_gen(gen, &key, &value)) {
    auto* f = static_cast<DiagramNode*>(key);
    auto count = static_cast<long>(reinterpret_cast<std::intptr_t>(value));
    // References held from outside the tables also raise ref, so a surplus is normal: 3 edges
    // against a ref of 5 pass, 3 edges against a ref of 2 are reported. A ref at the largest
    // 32-bit value is exempt from the comparison.
    if (count <= static_cast<long>(f->ref) || f->ref == 4294967295u) continue;
    flag = 1;
    std::fprintf(dd->err, "ref count error at node 0x%lx, count = %ld, id = %d, ref = %d, then = 0x%lx, else = 0x%lx\n",
                 addr(f), count, static_cast<int>(f->index), static_cast<int>(f->ref), addr(f->T), addr(f->E));
    // Parents lie strictly above their children, so the search for them can stop at the level of
    // f. A constant can have parents on any level, hence dd->size.
    int limit = bdxIsConstant(f) ? dd->size : static_cast<int>(bdxI(dd, f->index));
    for (int i = 0; i < limit && i < dd->size; i++) {
      UniqueSubtable* st = &dd->subtables[i];
      for (unsigned int j = 0; j < st->slots; j++) {
        for (DiagramNode* p = st->nodeList[j]; p != &dd->sentinel; p = p->next) {
          // The else edge is stripped of its mark before the comparison, or parents pointing to
          // the complement of f would be missed.
          if (p->T == f || Bdx_Regular(p->E) == f) {
            std::fprintf(dd->out, "parent is at 0x%lx, id = %d, ref = %d, then = 0x%lx, else = 0x%lx\n", addr(p),
                         static_cast<int>(p->index), static_cast<int>(p->ref), addr(p->T), addr(p->E));
          }
        }
      }
    }
  }
  st_free_gen(gen);
  st_free_table(edgeTable);
  return flag;
}

// The return value is the number of tables whose stored key count differs from the nodes found.
// Other mismatches are printed without changing it.
int Bdx_CheckKeys(BdxManager* dd) {
  int count = 0;
  std::int64_t totalKeys = 0;
  std::int64_t totalSlots = 0;
  std::int64_t totalDead = 0;
  std::int64_t nonEmpty = 0;
  // sorted is true for the BDD subtables: it selects the size test and the sentinel as end of
  // chain. A level of -1 stands for the constant table, whose two messages take no level argument.
  auto checkTable = [&](UniqueSubtable* st, bool sorted, const char* keysMsg, const char* deadMsg, int level) {
    totalSlots += st->slots;
    // shift leaves 32 - shift bits for the slot number, so 256 slots go with a shift of 24. With a
    // shift of 23 the divisor would be 512 and 256 slots would be reported. The range test on bits
    // comes first, which keeps the shift count between 0 and 32, and the 64-bit one makes even 32
    // well defined.
    int bits = 32 - st->shift;
    if (sorted && (bits < 0 || bits > 32 || st->slots % (std::uint64_t(1) << bits) != 0)) {
      std::fprintf(dd->err, "Unique table %d is not the right power of 2\n", level);
      std::fprintf(dd->err, "    slots = %u shift = %d\n", st->slots, st->shift);
    }
    unsigned int keys = 0;
    unsigned int dead = 0;
    DiagramNode* end = sorted ? &dd->sentinel : nullptr;
    for (unsigned int j = 0; j < st->slots; j++) {
      DiagramNode* node = st->nodeList[j];
      if (node != end) nonEmpty++;
      for (; node != end; node = node->next) {
        keys++;
        if (node->ref == 0) dead++;
      }
    }
    totalKeys += st->keys;
    totalDead += st->dead;
    bool bad = false;
    if (keys != st->keys) {
      bad = true;
      // Both counts are unsigned, and the cast turns the wrapped difference into a signed one: 3
      // recorded and 5 found prints -2.
      if (level >= 0)
        std::fprintf(dd->err, keysMsg, level, static_cast<int>(st->keys - keys));
      else
        std::fprintf(dd->err, keysMsg, static_cast<int>(st->keys - keys));
    }
    if (dead != st->dead) {
      if (level >= 0)
        std::fprintf(dd->err, deadMsg, level, static_cast<int>(st->dead - dead));
      else
        std::fprintf(dd->err, deadMsg, static_cast<int>(st->dead - dead));
    }
    if (bad) count++;
  };
  for (int i = 0; i < dd->size; i++) {
    checkTable(&dd->subtables[i], true, "Wrong number of keys found in unique table %d (difference=%d)\n",
               "Wrong number of dead found in unique table no. %d (difference=%d)\n", i);
  }
  for (int i = 0; i < dd->zddSize; i++) {
    checkTable(&dd->zddSubtables[i], false, "Wrong number of keys found in ZDD unique table no. %d (difference=%d)\n",
               "Wrong number of dead found in ZDD unique table no. %d (difference=%d)\n", i);
  }
  checkTable(&dd->constants, false, "Wrong number of keys found in the constant table (difference=%d)\n",
             "Wrong number of dead found in the constant table (difference=%d)\n", -1);
  // The manager keeps the ZDD keys apart from dd->keys, while totalKeys has summed all tables,
  // constants included. So dd->keys has to cover the constant table too. Widening before the
  // addition keeps the sum from wrapping.
  std::int64_t keys = static_cast<std::int64_t>(dd->keys) + dd->zddKeys;
  if (totalKeys != keys) {
    std::fprintf(dd->err, "Wrong number of total keys found (difference=%d)\n", static_cast<int>(totalKeys - dd->keys));
  }
  if (totalSlots != dd->slots) {
    std::fprintf(dd->err, "Wrong number of total slots found (difference=%d)\n",
                 static_cast<int>(totalSlots - dd->slots));
  }
  // dd->minDead is a derived value: with a gcFraction of 0.25 and 1000 slots it must be 250,
  // fractions being cut off. Code that changes the slot total or the fraction has to refresh it as
  // well.
  unsigned int minDead = static_cast<unsigned int>(dd->gcFraction * static_cast<double>(dd->slots));
  if (dd->minDead != minDead) {
    std::fprintf(dd->err, "Wrong number of minimum dead found (%d vs. %d)\n", static_cast<int>(dd->minDead),
                 static_cast<int>(minDead));
  }
  std::int64_t dead = static_cast<std::int64_t>(dd->dead) + dd->zddDead;
  if (totalDead != dead) {
    std::fprintf(dd->err, "Wrong number of total dead found (difference=%d)\n", static_cast<int>(totalDead - dd->dead));
  }
  std::printf("Average length of non-empty lists = %g\n",
              static_cast<double>(dd->keys) / static_cast<double>(nonEmpty));
  return count;
}

// Returns 1 on success and 0 as soon as a write reports EOF, which may leave a partial profile in
// dd->err.
int bdxHeapProfile(BdxManager* dd) {
  int nonempty = 0;
  int largest = -1;
  int maxnodes = -1;
  if (std::fprintf(dd->err, "*** DD heap profile for 0x%lx ***\n", addr(dd)) == EOF) return 0;
  for (int i = 0; i < dd->size; i++) {
    // Dead nodes are still part of keys, so they are subtracted to get the live ones. The i
    // printed below is a level, not a variable index.
    int nodes = static_cast<int>(dd->subtables[i].keys - dd->subtables[i].dead);
    if (nodes == 0) continue;
    nonempty++;
    if (std::fprintf(dd->err, "%5d: %5d nodes\n", i, nodes) == EOF) return 0;
    // The strict comparison lets the topmost level win a tie. If no table has live nodes, largest
    // and maxnodes both stay at -1.
    if (nodes > maxnodes) {
      maxnodes = nodes;
      largest = i;
    }
  }
  // The constant table competes for the largest place under BDX_CONST_INDEX, which is also why the
  // summary counts dd->size + 1 tables.
  int nodes = static_cast<int>(dd->constants.keys - dd->constants.dead);
  if (nodes > 0) {
    nonempty++;
    if (std::fprintf(dd->err, "const: %5d nodes\n", nodes) == EOF) return 0;
    if (nodes > maxnodes) {
      maxnodes = nodes;
      largest = static_cast<int>(BDX_CONST_INDEX);
    }
  }
  if (std::fprintf(dd->err, "Summary: %d tables, %d non-empty, largest: %d ", dd->size + 1, nonempty, largest) == EOF)
    return 0;
  if (std::fprintf(dd->err, "(with %d nodes)\n", maxnodes) == EOF) return 0;
  return 1;
}

void bdxPrintVarGroups(BdxManager* dd, MtrNode* root, int zdd, int silent) {
  // A group may name variables that do not exist yet; they will be created
  // at the level equal to their index.
  int size = zdd ? dd->zddSize : dd->size;
  int level = root->index >= static_cast<unsigned int>(size) ? static_cast<int>(root->index)
                                                             : (zdd ? dd->zddPerm[root->index] : dd->perm[root->index]);
  // A group without children prints its first and last level, so level 2 with size 3 gives (2,4).
  // With children, their groups replace the comma: a group over levels 0 to 3 split in two halves
  // gives (0(0,1)(2,3)3).
  if (!silent) std::printf("(%d", level);
  if (Mtr_Test(root, MTR_TERMINAL) || root->child == nullptr) {
    if (!silent) std::printf(",");
  } else {
    for (MtrNode* node = root->child; node != nullptr; node = node->younger) bdxPrintVarGroups(dd, node, zdd, silent);
  }
  if (silent) return;
  std::printf("%d", static_cast<int>(level + root->size - 1));
  // The flag letters follow a bar before the closing parenthesis, as in (2,4|F) for a fixed group.
  if (root->flags != MTR_DEFAULT) {
    std::printf("|");
    if (Mtr_Test(root, MTR_FIXED)) std::printf("F");
    if (Mtr_Test(root, MTR_NEWNODE)) std::printf("N");
    if (Mtr_Test(root, MTR_SOFT)) std::printf("S");
  }
  std::printf(")");
  // The line ends after a group without a parent, so nested calls continue on the same line.
  if (root->parent == nullptr) std::printf("\n");
}
