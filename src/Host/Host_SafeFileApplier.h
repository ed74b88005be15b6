#pragma once
// The applier: makes the changes of the log (Host_SafeFileLog.h) on the
// disk in the order made, on a thread of its own while the steps go on, and
// decides what a change that fails at its turn ends.
#include "Host/Host_SafeFileLog.h"

#include <mutex>

namespace safe_file {
// Takes the saves handed so far and finishes them (the lock is let go
// meanwhile); the ledger lets them go, and those waiting for the pass hear of it.
void TakeAndFinish(Batch& batch, std::unique_lock<std::mutex>& hold);
// Under the batch's lock. Starts the finisher; false when no thread can be had.
bool StartFinisher(Batch& batch);
// What a failure ends. A change that fails at its turn drops every change
// made after it that still waits (the rest of its pass, those handed, the
// step's), and every change the game asks for from then until the step it
// was found in ends, whatever found it (a call that waited for the changes,
// or the finisher beside the steps): the game had no sign of it between.
// From the next step its changes go on. Once the process is ending, every
// change is refused. Null where a change asked now is taken; else why not
// (kDroppedReason or kEnding).
const char* Refusal(const Batch& batch);
}  // namespace safe_file
