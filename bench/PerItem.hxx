// For the benchmarks over a range of sizes: the size as Google Benchmark's N, so that it fits
// the growth, and the time per item as a counter, so that sizes compare at a glance.
#pragma once

#include <benchmark/benchmark.h>

namespace tessaril::bench
{

inline void PerItem(benchmark::State& state, long long items)
{
    state.SetComplexityN(items);
    // Seconds per item per iteration, shown in the benchmark's time unit's terms by the
    // reporter ("per_item=3.1u" is 3.1 µs).
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(items),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// 10, 100, 1,000 and 10,000 items, with the growth fitted over them.
inline void TenToTenThousand(benchmark::internal::Benchmark* b)
{
    b->RangeMultiplier(10)->Range(10, 10000)->Complexity(benchmark::oN);
}

} // namespace tessaril::bench
