#include "support/Realtime_Context.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#if ARDENTIS_RTSAN
// The positive control for the real-time tests of this build: an allocation inside the scope must
// stop the process with the sanitizer's report, or a clean run of them proves nothing.
TEST(RealtimeSafety, SanitizerStopsAnAllocationOnTheAudioThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Realtime_Scope realtime;
            juce::AudioBuffer<float> buffer(2, 4096);
            buffer.clear();
        },
        "RealtimeSanitizer: unsafe-library-call.*\n.*`(malloc|calloc|posix_memalign|aligned_alloc)` in real-time context");
}
#endif
