// Which drives the listing offers, probed once a program run.
#include <bitset>

#include "listing/drive_probe.h"
#include "listing/entry_line.h"
#include "platform/machine.h"

namespace corvina {

namespace {

constexpr int drive_letters = 26;

// Program-wide: the drives found by the first read of the program run.
bool probed = false;
std::bitset<drive_letters> present;

platform::Dos& dos() { return platform::machine().dos; }

// Selects `drive` and tells whether it became the current drive; the caller puts
// the current drive back.
bool selectable(int drive) {
  dos().select_drive(drive);
  return dos().current_drive() == drive;
}

}  // namespace

int count_drives() {
  const int kept = dos().current_drive();
  int reached = kept;
  for (int d = kept + 1; d < drive_letters; ++d) {
    dos().select_drive(d);
    reached = dos().current_drive();
    if (reached != d) break;
  }
  dos().select_drive(kept);
  return reached;
}

int drive_b_present() {
  const int kept = dos().current_drive();
  const bool b = selectable(1);
  dos().select_drive(kept);
  return b ? 1 : 0;
}

bool drive_listed(int drive) {
  if (!probed) {
    const int kept = dos().current_drive();
    for (int d = 0; d < drive_letters; ++d) present[d] = selectable(d);
    dos().select_drive(kept);
    probed = true;
  }
  return drive >= 0 && drive < drive_letters && present[drive];
}

int drive_slot_count() { return drive_letters; }

void forget_drive_slots() {
  probed = false;
  present.reset();
}

}  // namespace corvina
