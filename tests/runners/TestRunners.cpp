// The test runners' one program. Every game module of this folder is linked
// into it, so that the engine is linked once, not once a module; the name it
// is started by (qs_runner_<module>, a link the build makes) picks the module
// that the engine's link hook answers with.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "TestModule.h"

namespace {
std::map<std::string, TestModuleLink>& Modules()
{
    static std::map<std::string, TestModuleLink> modules;
    return modules;
}

TestModuleLink s_chosen = nullptr;
}  // namespace

bool TestModule_Add(const char* name, TestModuleLink link)
{
    Modules()[name] = link;
    return true;
}

GameLinkRecord* GameModule_GetLinkRecord(GameLinkRecord* record) { return s_chosen ? s_chosen(record) : nullptr; }

int main(int argc, char** argv)
{
    const char* started = argc > 0 ? argv[0] : "";
    const char* slash = std::strrchr(started, '/');
    const std::string program = slash ? slash + 1 : started;
    const std::string prefix = "qs_runner_";
    const auto found = program.rfind(prefix, 0) == 0 ? Modules().find(program.substr(prefix.size())) : Modules().end();
    if (found == Modules().end()) {
        std::fprintf(stderr, "%s: no test game module of that name (start it as qs_runner_<module>)\n", program.c_str());
        return 2;
    }
    s_chosen = found->second;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return Runner_Main(argc, argv);
}
