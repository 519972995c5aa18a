#ifndef VOR_BENCH_COIN_DECIMAL_H
#define VOR_BENCH_COIN_DECIMAL_H

// Names of the two decimal-to-bytes benchmarks whose times the summary compares.
inline constexpr const char* kDecimalLibraryBenchmark = "BM_DecimalToBytes78Digits";
inline constexpr const char* kDecimalGmpBenchmark = "BM_GmpDecimalToBytes78Digits";

#endif
