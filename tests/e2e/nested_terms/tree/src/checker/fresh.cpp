// Expression nodes only, but fresh symbols are numbered: two made in one call's
// arguments are named; one with a node made beside it is not.
node_ptr pair(SymbTable_ptr st, NodeMgr_ptr nm) {
  node_ptr one = NodeMgr_cons(nm, SymbTable_get_fresh_symbol_name(st, "a"), NodeMgr_find_node(nm, NOT, Nil, Nil));
  return NodeMgr_cons(nm, SymbTable_get_fresh_symbol_name(st, "a"), SymbTable_get_fresh_symbol_name(st, "b"));
}
