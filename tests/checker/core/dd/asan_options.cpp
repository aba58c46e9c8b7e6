// A request for the largest variable index makes the package ask for
// arrays of two thousand million entries; under AddressSanitizer such a
// request must come back as null, as it does from the system allocator.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=4096"; }
