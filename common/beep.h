#pragma once
// The beep of the text-mode primitives (ui/primitives.h): the speaker at 300 Hz for
// 100 ms. It lives here, below the screen toolkit, because the fatal exit sounds it
// too and the toolkit stands on the fatal exit.

namespace corvina {

void beep();

}  // namespace corvina
