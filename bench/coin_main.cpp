/*
 * Runs the registered benchmarks with a tabular console reporter that also records the times of
 * the two decimal conversions and prints their comparison after all runs.
 */
#include <benchmark/benchmark.h>

#include <cstdio>

#include "coin_decimal.h"

namespace {

// The console report, plus the times of the two decimal conversions for the summary line.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : benchmark::ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Failed runs are skipped, so their times never enter the summary.
            if (run.error_occurred) continue;
            const std::string name = run.benchmark_name();
            if (name == kDecimalLibraryBenchmark) m_library = run.GetAdjustedRealTime();
            if (name == kDecimalGmpBenchmark) m_gmp = run.GetAdjustedRealTime();
        }
        // Records the times first, then passes the runs on, so the console output itself is
        // unchanged.
        ConsoleReporter::ReportRuns(runs);
    }

    void printSummary() const {
        // Printed only when both runs reported a time; for example, 2000 ns and 500 ns give a
        // ratio of 4.0.
        if (m_library > 0 && m_gmp > 0) {
            std::printf(
                "decimal-to-bytes of a 78-digit amount: library %.0f ns, GMP %.0f ns, "
                "ratio library/GMP %.1f\n",
                m_library, m_gmp, m_library / m_gmp);
        }
    }

private:
    double m_library = 0;
    double m_gmp = 0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
