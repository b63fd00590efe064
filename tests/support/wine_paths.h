// Windows names of files that the build or the test command made on the Unix side.
#pragma once

#include <string>

namespace tessival::test {

// The Windows path under which Wine shows unixPath, as ANSI (CP932) bytes. Where the program
// does not run under Wine, the path is taken to be a Windows path already and returned as given.
std::string WindowsPathOf(const std::string& unixPath);

} // namespace tessival::test
