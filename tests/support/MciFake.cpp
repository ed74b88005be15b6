/*
 * Replaces the media command functions while an MciFake lives. The table holds plain functions,
 * which reach the object through g_Fake; the destructor puts the former table back and clears
 * g_Fake, so one fake may live at a time.
 */
#include "support/MciFake.h"

#include <cstdio>

namespace {
MciFake* g_Fake = nullptr;

int32_t Send(const char* command, char* reply, int32_t size)
{
    g_Fake->commands.push_back(command);
    const auto r = g_Fake->replies.find(command);
    // snprintf cuts a longer reply to size - 1 characters and ends it with a zero.
    if (reply && size > 0) std::snprintf(reply, size_t(size), "%s", r != g_Fake->replies.end() ? r->second.c_str() : "");
    const auto f = g_Fake->failures.find(command);
    return f != g_Fake->failures.end() ? f->second : 0;
}

bool ErrorText(int32_t code, char* text, int32_t size)
{
    std::snprintf(text, size_t(size), "fake error %d", code);
    return true;
}

void Idle() {}
void CloseAll() { ++g_Fake->closeAllCalls; }

const HMciOps kFake = {Send, ErrorText, Idle, CloseAll};
}  // namespace

MciFake::MciFake() : m_old(HMci_SetOps(&kFake))
{
    g_Fake = this;
}

MciFake::~MciFake()
{
    HMci_SetOps(m_old);
    g_Fake = nullptr;
}

std::vector<std::string> MciFake::Take()
{
    std::vector<std::string> taken;
    taken.swap(commands);
    return taken;
}
