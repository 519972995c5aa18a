#pragma once
// The main of a benchmark that needs a Qt application: the developer log is silenced, so that
// writing it is not what is measured, and `teardown` runs while the application still lives.
// Standard output holds the tables alone: the lines the program's code prints there (the device
// answers) go to standard error.

#include <benchmark/benchmark.h>

#include <QLoggingCategory>
#include <functional>
#include <iostream>
#include <ostream>

template <typename Application>
int runQuietBenchmarks(int argc, char** argv, const std::function<void()>& teardown) {
    Application app(argc, argv);
    QLoggingCategory::setFilterRules("default.debug=false");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::streambuf* const standardOutput = std::cout.rdbuf();
    std::ostream tables(standardOutput);
    std::cout.rdbuf(std::cerr.rdbuf());
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_None);
    reporter.SetOutputStream(&tables);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    teardown();
    std::cout.rdbuf(standardOutput);
    benchmark::Shutdown();
    return 0;
}
