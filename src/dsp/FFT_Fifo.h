#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

// Feeds the editor's spectrum analyser: the mono mix of an equaliser's output in overlapping
// 2048-sample frames, a new frame every 256 samples while the editor keeps up. The audio thread
// fills the frame only while `ready` is clear; the editor windows and transforms it, then clears it.
// The last 2048 samples are kept in a ring, so a hop costs a copy only when a frame is taken.
class FFT_Fifo
{
public:
    static constexpr int order = 11;
    static constexpr int size = 1 << order;
    static constexpr int hop = 256;

    FFT_Fifo();

    void push(const float* left, const float* right, int samples);

    // The editor's side: window the frame in place and take its magnitudes.
    void window_and_transform();

    std::atomic<bool> ready{false};
    std::array<float, 2 * size> fft_buffer{};
    std::array<float, size> window{};
    juce::dsp::FFT fft{order};

private:
    void take_frame();

    std::array<float, size> ring{};
    size_t write = 0;          // where the next sample goes; also the oldest sample's place
    int until_frame = size;    // samples still to come before the next frame
};
