#pragma once
// Where the program starts the threads its workers run on. It is a file of its own so that a
// test can link a starter of its own in its place and make one chosen start fail.

#include <functional>
#include <thread>

// Runs `body` on a new thread; throws std::system_error when no thread could be started.
std::thread startThread(std::function<void()> body);
