#pragma once
// The drives that get a row in every listing. They are probed at the first read of
// the program run by selecting each drive letter in turn: a drive is listed when it
// can be selected, which also settles drive B. forget_drive_slots() forgets them.

namespace corvina {

int drive_slot_count();           // drive numbers run from 0 (A) to this - 1
bool drive_listed(int drive);     // probes on the first call of the run

}  // namespace corvina
