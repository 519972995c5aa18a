#pragma once
// The main of a benchmark that needs a Qt application: the developer log is silenced, so that
// writing it is not what is measured, and `teardown` runs while the application still lives.

#include <benchmark/benchmark.h>

#include <QLoggingCategory>
#include <functional>

template <typename Application>
int runQuietBenchmarks(int argc, char** argv, const std::function<void()>& teardown) {
    Application app(argc, argv);
    QLoggingCategory::setFilterRules("default.debug=false");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    teardown();
    benchmark::Shutdown();
    return 0;
}
