// Fixture: the last file of the batch: after a function of its own, a
// helper named as p.cpp's in the same namespace, a call of p.cpp's first
// unqualified, and the name of the macro p.cpp's raw string only shows.
namespace lib {
int other(char c) {
  int d = c + 1;
  return d;
}
int shared_helper(long x) {
  int y = int(x) + 1;
  return y;
}
}  // namespace lib
int q_value() {
  int v = first(2);
  return v;
}
int HIDDEN = 0;
