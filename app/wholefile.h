#pragma once
// One write of a whole file, for the files the program keeps beside itself (the server's scripts
// and the record of applets to restore): created or truncated, every byte written, and removed
// again when it could not be, so that no reader ever finds a file cut short under its name.

#include <sys/types.h>

#include <string>

enum class FileSync { None, Data };

// The error number of the failure, 0 once every byte is written (and synced to the disk when
// `sync` asks).
int writeWholeFile(const char* name, const std::string& bytes, mode_t mode, FileSync sync);
