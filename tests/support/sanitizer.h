#pragma once

namespace varno_test {

// Whether the binary runs under AddressSanitizer, whose shadow memory and
// quarantine of freed blocks make the process's memory figures no longer the
// program's own.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool underAddressSanitizer = true;
#else
inline constexpr bool underAddressSanitizer = false;
#endif
#else
inline constexpr bool underAddressSanitizer = false;
#endif

} // namespace varno_test
