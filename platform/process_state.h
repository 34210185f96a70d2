// The process-wide state that lives beside the machine, and its reset with it.
//
// The library above the machine keeps records for the whole run (the screen record, the
// current pixel format, the file of a load in progress). Each folder that keeps one registers
// how to put it back to its state at program start; installing a machine (MachineScope) puts
// all of them back together with the machine's own companions (the console backend, the
// safe-point flags), so a test or an embedder that runs several programs in one process can
// never forget one.
#pragma once

namespace vorn::pc {

using StateReset = void (*)();

// Registers `reset` to run whenever a machine is installed. Returns true, so that a folder
// can register from the initialiser of a namespace-scope constant.
bool RegisterStateReset(StateReset reset);

// Puts every registered record and the machine's companions back to program start.
void ResetProcessState();

}  // namespace vorn::pc
