// Marks a hot loop to be compiled twice on x86-64, once for AVX2 and once for
// the baseline processor, the loader picking the one the machine runs; on
// other processors the loop is compiled once, and so it is under
// ThreadSanitizer, whose instrumented resolvers would run before its runtime
// is set up.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ORVENIX_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ORVENIX_AVX2_CLONES
#endif
