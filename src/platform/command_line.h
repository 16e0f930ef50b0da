#pragma once
// The arguments a console program was started with.

#include <string>
#include <vector>

namespace platform {

// The arguments after the program's name. Natively the bytes as given; on Windows read
// from the UTF-16 command line and held as UTF-8, since the narrow arguments the runtime
// makes replace what the ANSI code page lacks by look-alikes ("１６" becomes "16").
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace platform
