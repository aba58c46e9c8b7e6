// The allocator tests provoke failed requests; under AddressSanitizer they
// must come back as null instead of aborting.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
