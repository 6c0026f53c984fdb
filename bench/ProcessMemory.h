#pragma once
// Peak resident memory of this process, read from /proc (the benchmark runs on Linux).

// Sets the peak back to what is resident now, so that the next phase measures its own peak.
// Returns false where the kernel does not allow it.
bool ResetPeakResidentMemory();

// Peak resident memory since start or the last reset, in MiB; 0 when unknown.
double PeakResidentMemoryMiB();

// Resident memory now, in MiB; 0 when unknown.
double ResidentMemoryMiB();

// Hands freed heap memory back to the system, so that one phase's leftovers do not count
// as the next phase's peak.
void ReleaseFreeHeapMemory();
