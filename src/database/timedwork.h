#pragma once

// Work on this thread whose clock stands still while the user is waited for
// (UserWait::clockNs): a formula pass marks itself for as long as it runs
// (CDataFile::FormulaPass). A box that waits for the user meanwhile must be
// a UserWait, or its time counts against that work; UserWaitCheck, in the
// widget layer, names one that is not.
namespace TimedWork {

// Work begins whose clock is UserWait::clockNs(level). Work ends in the
// reverse order it began.
void begin(int level);
void end();

// Whether such work runs on this thread with its clock going: no UserWait
// that pauses it is under way, so a wait for the user that begins now
// without one counts against its time.
bool clockRuns();

} // namespace TimedWork
