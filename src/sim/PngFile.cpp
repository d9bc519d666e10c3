#include "sim/PngFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {

struct TSink {
    int Fd = -1;
    TWriteFn Write = nullptr;
    int Error = 0;  // errno of the write that failed
};

cairo_status_t WriteAll(void* closure, const unsigned char* data, unsigned int length) {
    TSink& sink = *static_cast<TSink*>(closure);
    while (length > 0) {
        const ssize_t n = sink.Write(sink.Fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Nothing written of a non-empty block would repeat for ever.
            sink.Error = n < 0 ? errno : EIO;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += n;
        length -= static_cast<unsigned int>(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

std::string ErrnoReason() { return std::strerror(errno); }

std::optional<std::string> WritePng(cairo_surface_t* image, int fd, TWriteFn write) {
    TSink sink{fd, write};
    const cairo_status_t status = cairo_surface_write_to_png_stream(image, WriteAll, &sink);
    if (status == CAIRO_STATUS_SUCCESS) return std::nullopt;
    if (sink.Error) return std::strerror(sink.Error);
    return cairo_status_to_string(status);
}

std::optional<std::string> WriteInPlace(cairo_surface_t* image, const std::string& path,
                                        TWriteFn write) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return ErrnoReason();
    std::optional<std::string> error = WritePng(image, fd, write);
    if (::close(fd) != 0 && !error) error = ErrnoReason();
    return error;
}

// Creates a file of a name no other file has, beside `target` and named after it, with the
// permissions of a new file. Returns its descriptor, or -1 with errno set.
int CreateBeside(const std::string& target, std::string& name) {
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

std::optional<std::string> WritePngFile(cairo_surface_t* image, const std::string& path,
                                        TWriteFn write) {
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    // A device or a pipe has no contents to keep, and renaming a file onto it would replace
    // the device itself (/dev/null, for a program run as root).
    if (exists && !S_ISREG(st.st_mode)) return WriteInPlace(image, path, write);
    // A file that may not be written is not replaced either, as writing into it would fail.
    if (exists && ::access(path.c_str(), W_OK) != 0) return ErrnoReason();

    std::string target = path;
    struct stat link {};
    if (exists && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // The file linked to is replaced, and the link kept.
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real) return ErrnoReason();
        target = real;
        std::free(real);
    }

    std::string temporary;
    const int fd = CreateBeside(target, temporary);
    if (fd < 0) return ErrnoReason();
    // The replaced file's permissions go on; where they cannot be set, the new file's stay,
    // which is no reason to fail the shot.
    if (exists) (void)::fchmod(fd, st.st_mode & 07777);
    std::optional<std::string> error = WritePng(image, fd, write);
    // Written to the disk before it takes the old file's place, so that a crash cannot leave
    // an empty file there either.
    if (!error && ::fsync(fd) != 0) error = ErrnoReason();
    if (::close(fd) != 0 && !error) error = ErrnoReason();
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = ErrnoReason();
    if (error) ::unlink(temporary.c_str());
    return error;
}

}  // namespace sim
