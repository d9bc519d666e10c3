// Writing an image as a PNG file so that a failure leaves the file as it was: the image goes
// into a new file beside the target, which takes the target's place only once complete.
#pragma once

#include <cairo.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <optional>
#include <string>

namespace sim {

// Writes bytes to a file descriptor, as write(2) does.
using TWriteFn = ssize_t (*)(int fd, const void* data, std::size_t size);

// Writes `image` as a PNG file at `path`, in place of any file there; a link is followed, and
// what is not a regular file (a device, a pipe) is written straight into. On failure the file
// at `path` is as it was, nothing else is left behind, and the reason is returned. All of the
// file's bytes go through `write`.
std::optional<std::string> WritePngFile(cairo_surface_t* image, const std::string& path,
                                        TWriteFn write = ::write);

}  // namespace sim
