#pragma once
// A recording stand-in for the media command interface: every command sent
// is kept in order; replies and failures are set per command text.
#include <map>
#include <string>
#include <vector>

#include "Host/Host_Mci.h"

struct MciFake {
    std::vector<std::string> commands;
    std::map<std::string, std::string> replies;  // by command text; "" otherwise
    std::map<std::string, int32_t> failures;     // error code by command text
    int closeAllCalls = 0;

    // Put in place for the fake's lifetime.
    MciFake();
    ~MciFake();
    MciFake(const MciFake&) = delete;
    MciFake& operator=(const MciFake&) = delete;

    // The commands sent since the last call.
    std::vector<std::string> Take();

private:
    const HMciOps* m_old;
};
