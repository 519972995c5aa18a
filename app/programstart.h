#pragma once
// The program from its single-instance lock to the end of its event loop.

class QString;

// `lockName` is the lock file's name in the temporary directory. Returns the exit code: 0 when
// another instance holds the lock, else the event loop's result.
int runProgram(int argc, char* argv[], const QString& lockName);
