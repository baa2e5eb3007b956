/*
 * Calls the reset of one module after another, so that a second run in the same process starts
 * without the first one's state.
 */
#include "program/program_reset.h"

#include "errors/critical.h"
#include "fileops/copy_engine.h"
#include "listing/entry_line.h"
#include "listing/row_facts.h"
#include "common/program_values.h"
#include "ui/field_editor.h"
#include "ui/primitives.h"
#include "view/help.h"

namespace corvina {

void reset_program_values() {
  reset_shared_values();
  forget_drive_slots();
  release_listing_facts();
  reset_direct_writer();
  forget_critical_handler();
  help_path.clear();
  shipped_help_file.clear();
  // Unhooks the show_help that run_program installs.
  set_field_help(nullptr);
  reset_copy_values();
}

}  // namespace corvina
