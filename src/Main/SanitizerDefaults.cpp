// The sanitizer build's defaults, linked into every executable that draws
// with the Mesa driver: the runners (this folder's and the test runners) and
// the test binaries. ASAN_OPTIONS and LSAN_OPTIONS still add to them.
#if defined(QS_ADDRESS_SANITIZER)

// Allocations that system libraries keep for the life of the process (the
// Mesa driver, D-Bus) are not leaks of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:_dri.so\n"
           "leak:libdbus-1.so\n";
}

// The leak checker's own record of dynamic TLS goes wrong for a block that
// glibc allocated through the sanitizer's malloc at 16 bytes into a page (one
// place in 256 for a small block): it takes the allocator's chunk header for
// glibc's, records a range that starts near address 0 (the allocation's stack
// id) and is gigabytes long, and its stop-the-world tracer crashes scanning it
// at exit. The driver's LLVM makes such a block on the drawing thread; where it
// lands depends only on the memory layout, so a run whose every result is
// right still ends in a crash. Without the record what dynamic TLS holds is
// still reached: a block held only by a loaded library's thread_local
// variable is not reported.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

#endif
