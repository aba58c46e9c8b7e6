// No solver term in this file: its calls make nodes and are not scanned.
node_ptr nodes(node_ptr a, node_ptr b) { return make_and(make_not(a), make_not(b)); }
