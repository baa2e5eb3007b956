/*
 * Sounds the speaker and holds the caller until the tone ends.
 */
#include "common/beep.h"

#include "platform/machine.h"

namespace corvina {

void beep() {
  platform::Runtime& rt = platform::machine().runtime;
  rt.sound(300);
  rt.delay(100);
  rt.nosound();
}

}  // namespace corvina
