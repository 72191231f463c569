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
    for (int i = 0; i < samples; ++i)
    {
        fifo[(size_t) fill++] = 0.5f * (left[i] + right[i]);
        if (fill < size)
            continue;
        if (!ready.load(std::memory_order_acquire))
        {
            std::copy(fifo.begin(), fifo.end(), fft_buffer.begin());
            std::fill(fft_buffer.begin() + size, fft_buffer.end(), 0.0f);
            ready.store(true, std::memory_order_release);
        }
        std::copy(fifo.begin() + hop, fifo.end(), fifo.begin());
        fill = size - hop;
    }
}

void FFT_Fifo::window_and_transform()
{
    for (int i = 0; i < size; ++i)
        fft_buffer[(size_t) i] *= window[(size_t) i];
    fft.performFrequencyOnlyForwardTransform(fft_buffer.data());
}
