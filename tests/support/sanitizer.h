// Whether the tests were built under AddressSanitizer, whose shadow memory
// and quarantine of freed blocks dwarf the program's own needs: memory
// figures measured there measure the sanitizer.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif
