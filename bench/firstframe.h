#pragma once
// Start-up probes of bench_startup: each brings up one window, and at its first frame writes
// the process's resident memory in KiB as one line to standard output and quits.

class QGuiApplication;
class QQmlApplicationEngine;

int reportFirstFrame(QGuiApplication& app, QQmlApplicationEngine& engine);
