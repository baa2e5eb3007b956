// Which drives the listing offers, worked out once a program run.
#include "common/program_values.h"
#include "listing/drive_probe.h"
#include "listing/entry_line.h"
#include "platform/machine.h"

namespace corvina {

namespace {

constexpr int drive_letters = 26;

// Program-wide: found by the first read of the program run.
struct DriveSlots {
  bool known = false;
  int count = 0;       // drives 0 (A) to count - 1
  bool b_present = false;
};
DriveSlots& slots() { return program_part<DriveSlots>(); }

platform::Dos& dos() { return platform::machine().dos; }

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
  dos().select_drive(1);
  const bool b = dos().current_drive() == 1;
  dos().select_drive(kept);
  return b ? 1 : 0;
}

int drive_slot_count() {
  DriveSlots& found = slots();
  if (!found.known) {
    found.count = count_drives() + 1;
    found.b_present = drive_b_present() == 1;
    found.known = true;
  }
  return found.count;
}

bool drive_listed(int drive) {
  return drive >= 0 && drive < drive_slot_count() && (drive != 1 || slots().b_present);
}

void forget_drive_slots() { slots() = {}; }

}  // namespace corvina
