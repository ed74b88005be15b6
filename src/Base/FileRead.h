#pragma once
// Reading a whole file named by a path, for layers that do not reach the
// host: a pipe or device is refused at once (Host_OpenForReading).
#include <string>

// False when path is not a regular file or cannot be read whole.
bool File_ReadWhole(const std::string& path, std::string* out);
