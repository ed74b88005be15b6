#pragma once
// The time the steps' thread spends finishing saves or waiting for them
// (Host_SafeFile_SavingMilliseconds).

namespace safe_file {
// The thread that calls it is the steps' thread, whose finishings count.
void TimeStepsThread();

// Holds the saving clock while the steps' thread finishes saves; other threads
// do not hold the game, and their finishings do not count.
class Finishing {
public:
    Finishing();
    ~Finishing();
    Finishing(const Finishing&) = delete;
    Finishing& operator=(const Finishing&) = delete;

private:
    bool m_counts = false;
};
}  // namespace safe_file
