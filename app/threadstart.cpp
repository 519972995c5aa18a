/*
 * Starts a std::thread that runs the body, which is moved in.
 */
#include "threadstart.h"

#include <utility>

std::thread startThread(std::function<void()> body) { return std::thread(std::move(body)); }
