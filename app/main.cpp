/*
 * Hands the process to runProgram with its single-instance lock file name.
 */
#include <QString>

#include "programstart.h"

int main(int argc, char* argv[]) {
    return runProgram(argc, argv, QStringLiteral("Cardwright_singleton_application.lock"));
}
