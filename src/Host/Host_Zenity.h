#pragma once
// zenity, the desktop's dialog program, for the dialogs SDL does not have:
// a line of text, a user name and password, a file. Started without a
// shell; the answer is its standard output.
#include <sys/types.h>

#include <string>
#include <vector>

// zenity on the search path, or empty.
std::string HostZenity_Find();
// Starts the program with the arguments; *output is the read end of its
// standard output. The child dies with the runner however the runner ends.
// 0 when it could not start.
pid_t HostZenity_Start(const std::string& program, const std::vector<std::string>& arguments, int* output);

// The arguments of a text and of a login dialog.
std::vector<std::string> HostZenity_TextArguments(const char* title, const char* prompt, const char* defaultText);
std::vector<std::string> HostZenity_LoginArguments(const char* title);
// A login's output, "user|password", split in two.
void HostZenity_SplitLogin(const std::string& output, std::string* user, std::string* password);
