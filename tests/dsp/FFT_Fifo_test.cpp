#include "dsp/FFT_Fifo.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

TEST(FFTFifo, FramesOf2048EveryHopOf256WhileTheEditorKeepsUp)
{
    FFT_Fifo fifo;
    EXPECT_NEAR(std::accumulate(fifo.window.begin(), fifo.window.end(), 0.0), 2048.0, 1e-2);

    std::vector<float> left(4096), right(4096);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = static_cast<float>(i);
        right[i] = static_cast<float>(i) + 2.0f;
    }
    fifo.push(left.data(), right.data(), 2047);
    EXPECT_FALSE(fifo.ready);
    fifo.push(left.data() + 2047, right.data() + 2047, 1);
    ASSERT_TRUE(fifo.ready);
    // The mono mix, oldest first, then zeros.
    EXPECT_FLOAT_EQ(fifo.fft_buffer[0], 1.0f);
    EXPECT_FLOAT_EQ(fifo.fft_buffer[2047], 2048.0f);
    EXPECT_FLOAT_EQ(fifo.fft_buffer[2048], 0.0f);

    // While the editor holds the frame nothing is overwritten; once it lets go the next frame starts
    // a hop later than the one before.
    fifo.push(left.data() + 2048, right.data() + 2048, 256);
    EXPECT_FLOAT_EQ(fifo.fft_buffer[0], 1.0f);
    fifo.ready = false;
    fifo.push(left.data() + 2304, right.data() + 2304, 256);
    ASSERT_TRUE(fifo.ready);
    EXPECT_FLOAT_EQ(fifo.fft_buffer[0], 1.0f + 512.0f);
}

TEST(FFTFifo, AFullScaleSineReadsItsAmplitudeTimesTheWindowSumOverTwo)
{
    FFT_Fifo fifo;
    std::vector<float> sine(2048);
    const int bin = 64;
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = std::sin(juce::MathConstants<float>::twoPi * bin * (float) i / 2048.0f);
    fifo.push(sine.data(), sine.data(), 2048);
    ASSERT_TRUE(fifo.ready);
    fifo.window_and_transform();
    EXPECT_NEAR(fifo.fft_buffer[bin], 1024.0f, 1.0f);
}
