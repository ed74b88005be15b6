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
}  // namespace safe_file
