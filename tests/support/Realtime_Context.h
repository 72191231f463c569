#pragma once

// Marks the code that runs on the audio thread. In the RealtimeSanitizer build (ARDENTIS_RTSAN) the
// sanitizer then reports any allocation, system call or blocking call made inside the scope; in the
// other builds it marks nothing and the allocation counter does the checking.
#if ARDENTIS_RTSAN
// The sanitizer runtime's own entry points (its public header declares only enable/disable).
extern "C" void __rtsan_realtime_enter();
extern "C" void __rtsan_realtime_exit();
#endif

struct Realtime_Scope
{
#if ARDENTIS_RTSAN
    Realtime_Scope() { __rtsan_realtime_enter(); }
    ~Realtime_Scope() { __rtsan_realtime_exit(); }
#else
    Realtime_Scope() {} // user-provided, so a scope variable is not reported as unused
#endif
    Realtime_Scope(const Realtime_Scope&) = delete;
    Realtime_Scope& operator=(const Realtime_Scope&) = delete;
};
