#include <QString>

#include "programstart.h"

// A lock of its own, so the demo and the shipped program run side by side.
int main(int argc, char* argv[]) {
    return runProgram(argc, argv, QStringLiteral("Quorvix_demo_singleton_application.lock"));
}
