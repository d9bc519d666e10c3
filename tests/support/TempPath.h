// Files of the tests in the temporary directory, apart from those of any other test process:
// the tests of several checkouts run side by side on one machine.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace support {

// `name` in the temporary directory, prefixed with this process's id.
inline std::filesystem::path TempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("plumwick-" + std::to_string(getpid()) + "-" + name);
}

}  // namespace support
