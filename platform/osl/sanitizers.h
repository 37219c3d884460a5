// Whether this build runs under a sanitizer. The sanitizers bring their own
// allocator and instrument the code, so an allocation pool, heap settings,
// an address-space limit and a scan of a program's bytes behave otherwise
// there; code and tests that depend on those ask here.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kVrnAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kVrnAddressSanitizer = true;
#else
inline constexpr bool kVrnAddressSanitizer = false;
#endif
#else
inline constexpr bool kVrnAddressSanitizer = false;
#endif

#if defined(__SANITIZE_THREAD__)
inline constexpr bool kVrnThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kVrnThreadSanitizer = true;
#else
inline constexpr bool kVrnThreadSanitizer = false;
#endif
#else
inline constexpr bool kVrnThreadSanitizer = false;
#endif

// Any of the sanitizers the build offers (VRN_SANITIZE, VRN_TSAN).
inline constexpr bool kVrnSanitized = kVrnAddressSanitizer || kVrnThreadSanitizer;
