// The interpreter tests provoke a failed request of the checked allocator;
// under AddressSanitizer it must come back as null instead of aborting.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
