#pragma once
// CORVINA_ASAN is 1 in a build under AddressSanitizer: gcc says so with a macro,
// clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define CORVINA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVINA_ASAN 1
#endif
#endif
#ifndef CORVINA_ASAN
#define CORVINA_ASAN 0
#endif
