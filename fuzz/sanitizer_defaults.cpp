// Settings every fuzz target runs with, however it is started.
//
// The plug-in must survive an allocation it cannot make: a delay of
// millions of seconds asks for a delay line larger than any memory, and
// OpenStream reports 0 instead. Allocations above 32 MiB (a delay line of
// four million samples) therefore fail as they would on a machine without
// the memory, rather than counting as the fuzzer's out-of-memory crash, and
// the fuzzer spends its time on inputs rather than on clearing memory.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=32";
}
