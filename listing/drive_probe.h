#pragma once
// The drives that get a row in every listing: the slots from A up to the highest
// drive reached upward from the current one, B only when it can be selected. They
// are worked out at the first call of the program run; forget_drive_slots() forgets
// them.

namespace corvina {

int drive_slot_count();        // drive numbers run from 0 (A) to this - 1
bool drive_listed(int drive);  // a row for this drive

}  // namespace corvina
