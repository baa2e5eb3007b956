#include "common/program_values.h"

namespace corvina {

namespace {

// The one place the program state lives.
std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();

}  // namespace

std::size_t ProgramState::next_part_index() {
  static std::size_t next = 0;
  return next++;
}

ProgramState& program() { return *state; }

void reset_program_state() {
  // Built before the old one goes, so that program() never sees no state.
  auto fresh = std::make_unique<ProgramState>();
  state.swap(fresh);
}

}  // namespace corvina
