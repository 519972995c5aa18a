/*
 * Writes a byte string to a file in one call, retrying interrupted and partial writes and
 * optionally syncing the data. It deletes the file on any failure after the open and returns the
 * first errno seen, or 0.
 */
#include "wholefile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int writeWholeFile(const char* name, const std::string& bytes, mode_t mode, FileSync sync) {
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return errno;
    int error = 0;
    for (size_t written = 0; error == 0 && written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n > 0)
            written += static_cast<size_t>(n);
        else if (n == 0)
            error = EIO;  // a regular file that takes no byte will take none later either
        else if (errno != EINTR)
            error = errno;
    }
    if (error == 0 && sync == FileSync::Data && ::fdatasync(fd) != 0) error = errno;
    // A close failure is reported only when nothing failed before, so the first error wins.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) ::unlink(name);
    return error;
}
