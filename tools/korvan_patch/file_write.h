#pragma once
// Writing a new small file below a folder the tool holds open.
#include <string>

// Creates `name` below folder_fd (it must not exist yet) and writes all of
// `bytes`. Returns the open file, for the caller to flush where it must be on
// disk and to close; or -1 with errno set (EEXIST when the name is taken),
// leaving nothing behind.
int CreateWithBytes(int folder_fd, const char* name, const std::string& bytes);
