// Fixture: a later file that says the using-directive itself, calls no
// helper of p.cpp unqualified, and means lib's Walk.
using namespace lib;
int r_value() {
  Walk w;
  return w.depth;
}
