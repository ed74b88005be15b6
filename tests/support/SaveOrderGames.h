#pragma once
// The games of the tables of the order of a game's changes to its files, and
// the states of the save area each goes through, change by change.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/SaveAreaStates.h"

namespace saveorder {

using State = SaveAreaState;
// A save over a megabyte.
constexpr size_t kBig = (size_t(1) << 20) + 4096;

// The game's operations, as code, and the states of the save area they go
// through: states[0] before the first, then one after each change.
struct Script {
    std::vector<std::string> code;
    std::vector<State> states;
    State now;
    std::vector<std::string> files, folders;  // most recent last: what deletes and renames take

    // held: the save area holds p0.txt .. p11.txt and q0/in.txt .. q11/in.txt
    // first; otherwise it is empty.
    explicit Script(bool held = true)
    {
        for (int j = 0; held && j < 12; ++j) {
            const std::string n = std::to_string(j);
            files.push_back("p" + n + ".txt");
            now["p" + n + ".txt"] = "p" + n;
            folders.push_back("q" + n);
            now["q" + n] = kSaveAreaFolder;
            now["q" + n + "/in.txt"] = "q" + n;
        }
        states.push_back(now);
    }
    void Changed() { states.push_back(now); }
    void Add(const std::string& name, const std::string& bytes)
    {
        now[name] = bytes;
        files.push_back(name);
        Changed();
    }

    // One change of this kind, the i-th of the script: a letter of "HBADRCMXIZ",
    // or S (a save into the folder made last), N (a folder made in it), F (that
    // folder renamed) or P (an asynchronous save into default/p).
    void Operation(char kind, int i);
};

// A game whose step runs step, global.frame counting its steps from first.
std::vector<uint8_t> StepGame(double first, const std::string& step);

// pack.zip, that games unpack: e.txt holding "entry".
void WriteArchive(const std::string& path);

// s<frame>.txt, holding "s<frame>", saved at every step, then the save of
// the step before deleted: the commonest rotation of save slots; game_end
// after the step endStep where that is above 0.
std::vector<uint8_t> RotationGame(int endStep = 0);

// A game that makes every kind of change in two folders (one/ and two/) at
// every step, s<k> saved before s<k-1> is deleted (its rotation), and writes
// the answer of each change that has one to its log ("A <k> <j> <answer>",
// j counting the step's changes), then "step <k>". Steps from 1; every
// fourth step makes the rarer changes (a save over a megabyte, a copy, a
// folder made and one destroyed, an ini file, an asynchronous save), every
// eighth an archive unpacked. At step endStep the end given runs after the
// step's fourth change.
struct MixedEnd {
    int endStep = 0;
    std::string code;  // ends the game: game_end, a fatal error, an error no code can go on from
};

std::vector<uint8_t> MixedGame(const MixedEnd& end);

// The states the mixed game's save area goes through, change by change, from
// its first; each is given to a check that says whether to go on.
class MixedScript {
public:
    MixedScript()
    {
        m_now = {{"one", kSaveAreaFolder}, {"one/s0.txt", "s0"}, {"one/d0", kSaveAreaFolder}, {"one/d0/in.txt", "d0"},
                 {"two", kSaveAreaFolder}, {"two/r0.txt", "r"}};
    }
    const State& First() const { return m_now; }

    // Walks the states of steps 1 to steps; check(state, step, change) says
    // whether to go on. False once check said to stop.
    template <typename Check>
    bool Walk(int steps, Check check)
    {
        m_check = [&](int k, int j) { return check(m_now, k, j); };
        if (!m_check(0, 0)) return false;
        for (int k = 1; k <= steps; ++k) {
            const std::string n = std::to_string(k), before = std::to_string(k - 1);
            if (!Change(k, 0, [&] { m_now["one/s" + n + ".txt"] = "s" + n; })) return false;
            if (!Change(k, 1, [&] { m_now.erase("one/s" + before + ".txt"); })) return false;
            if (!Change(k, 2, [&] { m_now["two/t.txt"] = "t" + n; })) return false;
            if (!Change(k, 3, [&] {
                    m_now.erase("two/r" + before + ".txt");
                    m_now["two/r" + n + ".txt"] = "r";
                }))
                return false;
            if (k % 4 == 0) {
                const std::string old = "one/d" + std::to_string(k - 4);
                if (!Change(k, 4, [&] { m_now["two/big.bin"] = BigBytes(k % 200 + 1); }) ||
                    !Change(k, 5, [&] { m_now["two/c.txt"] = "s" + n; }) ||
                    !Change(k, 6, [&] { m_now["one/d" + n] = kSaveAreaFolder; }) ||
                    !Change(k, 6, [&] { m_now["one/d" + n + "/in.txt"] = "d" + n; }) || !Change(k, 6, [&] {
                        m_now.erase(old);
                        m_now.erase(old + "/in.txt");
                    }) ||
                    !Change(k, 6, [&] { m_now["two/i.ini"] = kSaveAreaHolding + "i" + n; }))
                    return false;
                if (!m_now.count("default") && !Change(k, 6, [&] { m_now["default"] = kSaveAreaFolder; })) return false;
                if (!Change(k, 6, [&] { m_now["default/a.txt"] = "a" + n; })) return false;
            }
            if (k % 8 == 0 && (!Change(k, 7, [&] { m_now["two/z" + n] = kSaveAreaFolder; }) ||
                               !Change(k, 7, [&] { m_now["two/z" + n + "/e.txt"] = "entry"; })))
                return false;
        }
        return true;
    }

    // A save over a megabyte is compared by its length and byte (Summarised).
    static std::string BigBytes(int value) { return "<big " + std::to_string(value) + ">"; }

private:
    template <typename Apply>
    bool Change(int k, int j, Apply apply)
    {
        apply();
        return m_check(k, j);
    }
    State m_now;
    std::function<bool(int, int)> m_check;
};

// bytes, a save over a megabyte of one byte throughout summarised as
// MixedScript::BigBytes gives it (one torn otherwise).
std::string SummarisedBytes(const std::string& bytes);

}  // namespace saveorder