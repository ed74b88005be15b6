/*
 * Cuts a command line into tokens, one per RunnerNextToken call, with the returned position fed
 * into the next call. A token lands in the shared RunnerToken buffer, and a non-empty one is also
 * copied into the kept list. Refused lengths and an overfull list are only noted while reading;
 * CommandLineTokens_ReportRefusals writes them to the log afterwards and then forgets them.
 */
#include <cstring>
#include <vector>

#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "Options/Options_Runner.h"

CommandLineTokenList CommandLineTokens;
char RunnerToken[kRunnerTokenBufferSize];
bool RunnerTokenRefused = false;

namespace {
// What the parse met that the runner says of in its own log once the whole
// command line is read, when the options naming that log have been taken.
bool s_overflowed = false;
std::vector<size_t> s_refusedLengths;

// Space and the control characters below it separate tokens. NUL does not, which is what stops the
// skipping loop in RunnerNextToken at the end of the text.
bool IsSeparator(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

void KeepToken(const char* token)
{
    if (CommandLineTokens.count >= kMaxCommandLineTokens) {
        s_overflowed = true;
        return;
    }
    const size_t length = std::strlen(token);
    char* copy = static_cast<char*>(QS_ALLOC(length + 1, false));
    std::memcpy(copy, token, length + 1);
    CommandLineTokens.items[CommandLineTokens.count++] = copy;
}
}  // namespace

void CommandLineTokens_Clear()
{
    for (int i = 0; i < CommandLineTokens.count; ++i) {
        QS_FREE(CommandLineTokens.items[i]);
        CommandLineTokens.items[i] = nullptr;
    }
    CommandLineTokens.count = 0;
    s_overflowed = false;
    s_refusedLengths.clear();
}

void CommandLineTokens_ReportRefusals()
{
    for (size_t length : s_refusedLengths)
        LogConsole->Output("Command-line token of %zu bytes ignored (at most %d)\n", length,
                           kRunnerTokenBufferSize - 1);
    if (s_overflowed)
        LogConsole->Output("More than %d command-line tokens: the game sees only the first %d\n",
                           kMaxCommandLineTokens, kMaxCommandLineTokens);
    s_refusedLengths.clear();
    s_overflowed = false;
}

size_t RunnerNextToken(size_t position, const char* text)
{
    RunnerToken[0] = '\0';
    RunnerTokenRefused = false;
    if (!text || !text[position]) return position;
    while (IsSeparator(text[position])) ++position;
    if (!text[position]) return position;

    size_t length = 0;
    bool quoted = false;
    for (; text[position]; ++position) {
        const char c = text[position];
        // Quotes may open and close anywhere in a token: a"b c"d is the one token ab cd, and "x
        // ""y""" is x "y".
        if (c == '"') {
            // Inside quotes a doubled quote stands for one quote of the text.
            if (!quoted || text[position + 1] != '"') {
                quoted = !quoted;
                continue;
            }
            ++position;
        }
        if (!quoted && IsSeparator(c)) break;
        if (length < kRunnerTokenBufferSize - 1) {
            RunnerToken[length] = c;
        } else {
            RunnerTokenRefused = true;  // read on to the token's end, keep nothing
        }
        // Counts on past the buffer's end, so that the report can give the full length of a
        // refused token.
        ++length;
    }
    if (RunnerTokenRefused) {
        RunnerToken[0] = '\0';
        s_refusedLengths.push_back(length);
        return position;
    }
    RunnerToken[length] = '\0';
    // A bare pair of quotes gives an empty token: the position moves past it, but nothing is kept.
    if (length > 0) KeepToken(RunnerToken);
    return position;
}
