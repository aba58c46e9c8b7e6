// Fixture: helpers of another test file of the batch.
namespace {
int count(long x) { return int(x) + LIMIT; }
int declared_only(int x);
}  // namespace
namespace other {
int shared(int x) { return x; }
}  // namespace other
