// CRC throughput: every byte on every channel goes through these.
#include "comm/Crc16.h"

#include "GoogleBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_Crc16Modbus(benchmark::State& state)
{
    // The frame length is the benchmark's argument (8 or 259 bytes, from the registration below),
    // so each size is timed as its own run.
    std::vector<uint8_t> frame(static_cast<size_t>(state.range(0)), 0x5A);
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc16Modbus(frame));
    // Iterations times frame length makes the library report throughput per byte: 1,000 iterations
    // over 259 bytes count 259,000 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc16Modbus)->Arg(8)->Arg(259);

static void BM_Crc16Ccitt(benchmark::State& state)
{
    std::vector<uint8_t> record(254, 0xA5);
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc16Ccitt(record));
    // The record is always 254 bytes, so this constant must change with its size above.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 254);
}
BENCHMARK(BM_Crc16Ccitt);

int main(int argc, char** argv)
{
    const daxcli::Usage usage{"bench_crc", "usage: bench_crc [--benchmark_OPTION=VALUE]...\n",
                              "The two checksums over a Modbus frame and a data-file record, per byte.\n"};
    return RunGoogleBenchmarks(argc, argv, usage);
}
