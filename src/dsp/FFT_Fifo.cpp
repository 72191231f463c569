/*
 * Mixes each block to mono into a 2048-sample ring. Once the ring has filled, every 256 samples it
 * copies the ring oldest first into the frame buffer, but only if the editor has released the
 * previous frame; the editor then windows and transforms the frame in place.
 */
#include "dsp/FFT_Fifo.h"

#include <algorithm>

FFT_Fifo::FFT_Fifo()
{
    juce::dsp::WindowingFunction<float>::fillWindowingTables(window.data(), size,
                                                             juce::dsp::WindowingFunction<float>::hann, false);
    // Normalised to a sum of 2048 so a full-scale sine reads the same whatever the window.
    float sum = 0.0f;
    for (float w : window)
        sum += w;
    for (float& w : window)
        w *= static_cast<float>(size) / sum;
}

void FFT_Fifo::push(const float* left, const float* right, int samples)
{
    while (samples > 0)
    {
        // Each run stops at the block's end, the next frame or the ring's end, so no copy wraps.
        // With 300 samples left, 100 until a frame and write at 2000, it runs 48 samples, then 52
        // and takes a frame.
        const int run = std::min({samples, until_frame, static_cast<int>(size - write)});
        float* out = ring.data() + write;
        for (int i = 0; i < run; ++i)
            out[i] = 0.5f * (left[i] + right[i]);
        left += run;
        right += run;
        samples -= run;
        write = (write + static_cast<size_t>(run)) % size;
        until_frame -= run;
        if (until_frame == 0)
        {
            take_frame();
            until_frame = hop;
        }
    }
}

void FFT_Fifo::take_frame()
{
    // While the editor still holds a frame, this one is dropped; the hop count restarts anyway.
    if (ready.load(std::memory_order_acquire))
        return;
    // Oldest first: from the write position to the end of the ring, then its start.
    const auto split = ring.begin() + static_cast<std::ptrdiff_t>(write);
    auto out = std::copy(split, ring.end(), fft_buffer.begin());
    out = std::copy(ring.begin(), split, out);
    // Zeroed beyond the 2048 samples, the room the frequency-only transform works in.
    std::fill(out, fft_buffer.end(), 0.0f);
    ready.store(true, std::memory_order_release);
}

void FFT_Fifo::window_and_transform()
{
    for (int i = 0; i < size; ++i)
        fft_buffer[(size_t) i] *= window[(size_t) i];
    fft.performFrequencyOnlyForwardTransform(fft_buffer.data());
}
