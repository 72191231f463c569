#pragma once

#include "dsp/Band.h"
#include "dsp/EQ_Parameters.h"
#include "dsp/FFT_Fifo.h"
#include "processor/Module_Order.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <cstdint>

class VelquinAudioProcessor;

// A level in dB or a reduction, written by the audio thread and read by editors without a lock.
using Meter_Value = std::atomic<float>;

inline constexpr float meter_unset_db = -120.0f;

// Levels and reductions of one reorderable module, for its panel.
struct Module_Meters
{
    std::array<Meter_Value, 2> input_db{meter_unset_db, meter_unset_db};
    std::array<Meter_Value, 2> output_db{meter_unset_db, meter_unset_db};
};

// One equaliser's bands and the values its listeners keep for the audio thread.
struct EQ_Record
{
    std::array<EQ_Parameters_, 6> bands;
    Bands<6> filters;
    std::atomic<float> auto_gain_db{0.0f};
    std::atomic<float> output_db{0.0f};
    bool auto_gain_enabled = true;
};

// The three sidechain-equaliser bands of the compressor or the gate.
struct SC_EQ_Record
{
    std::array<SC_EQ_Parameters, 3> bands;
    Bands<3> filters;
};

// The settings of the compressor or the gate as their listeners keep them: editors read them
// without the lock, the module reads them each block. The switches are written under the lock.
struct Dynamics_Record
{
    std::atomic<float> threshold_db{0.0f};
    std::atomic<float> ratio{4.0f};
    std::atomic<float> attack_ms{10.0f};
    std::atomic<float> release_ms{200.0f};
    std::atomic<float> mix{1.0f};
    std::atomic<float> output_db{0.0f};
    std::atomic<float> lr_link{1.0f};
    std::atomic<float> ext_sc_mix{0.0f};
    std::atomic<float> final_output_db{0.0f};
    bool sc_eq_listen = false;
    // Where the editor draws attack and release: 0 to 1 over their logarithmic ranges.
    std::atomic<float> attack_position{0.0f};
    std::atomic<float> release_position{0.0f};
};

// The distortion stage's settings as its listeners keep them (written under the lock; editors read
// them without it) and its meter: a signed linear peak hold written by the audio thread.
struct Distortion_Record
{
    std::atomic<float> threshold_db{0.0f};
    std::atomic<int> type{0};
    std::atomic<float> output_db{0.0f};
    std::atomic<float> wet_mix{1.0f};
    std::atomic<float> dry_mix{0.0f};
    // Minus the threshold, raised before the algorithm.
    std::atomic<float> drive_db{0.0f};
    // Threshold plus output, after it: the drive taken back, and the output trim.
    std::atomic<float> make_up_db{0.0f};
    // 10^(-threshold/20): the meter shows the level as the algorithm sees it.
    std::atomic<float> meter_scale{1.0f};
    Meter_Value meter{0.0f};
};

// The host's name for the instance's channel. It is written on the message thread and read by the
// editors of every instance, so a reader must never see a string half replaced. A juce::String is
// one pointer to shared, reference-counted text that is never changed in place: the writer builds
// the new text first and only swaps the pointer under the spin lock, and a reader only copies it
// (a reference count increment) under the same lock. Neither allocates or frees while holding it;
// the old text is released after the swap. (std::atomic<std::shared_ptr> would hide a lock in the
// library and allocate for every new name.)
class Track_Name
{
public:
    juce::String get() const
    {
        const juce::SpinLock::ScopedLockType hold(lock);
        return text;
    }

    void set(juce::String name)
    {
        {
            const juce::SpinLock::ScopedLockType hold(lock);
            text.swapWith(name);
        }
        // `name` now holds the old text, released here, outside the lock.
    }

private:
    mutable juce::SpinLock lock;
    juce::String text;
};

// "Something an editor shows has changed." Set by listeners on any thread; several editors may
// show the same instance, so none of them clears it for the others: each keeps the last count it
// saw and re-places its controls when the count moved.
class Editor_Refresh
{
public:
    void set() noexcept { count.fetch_add(1, std::memory_order_release); }
    // True once per change for each reader.
    bool take(std::uint32_t& seen) const noexcept
    {
        const auto now = count.load(std::memory_order_acquire);
        if (now == seen)
            return false;
        seen = now;
        return true;
    }

private:
    // Starts ahead of every reader's 0, so a new editor places everything once.
    std::atomic<std::uint32_t> count{1};
};

// The record one instance shares with its own audio path and with every editor of the process.
// Registry fields are used on the message thread only; meters are atomic; audio-thread state
// changes are made under the owning processor's callback lock.
struct Processor_Info
{
    Processor_Info(VelquinAudioProcessor& owner, const juce::CriticalSection& owner_callback_lock)
        : processor(owner), lock(owner_callback_lock)
    {
    }

    // The owner's callback lock: every change of audio-thread state is made under it.
    const juce::CriticalSection& callback_lock() const { return lock; }

    int registry_index = -1;
    int last_button_index = -1;

    // Host channel context.
    juce::Colour track_colour{0xff000000};
    Track_Name track_name;
    bool track_mute = false;
    bool track_solo = false;
    int host_track_index = -1;

    // Peak levels of the audio callback, dB (floor -100 once processing runs).
    std::array<Meter_Value, 2> input_level_db{meter_unset_db, meter_unset_db};
    std::array<Meter_Value, 2> output_level_db{meter_unset_db, meter_unset_db};
    std::array<Meter_Value, 2> sidechain_level_db{meter_unset_db, meter_unset_db};

    // Input and output levels of EQ1, EQ2, compressor and gate, then the compressor's and the
    // gate's gain reduction in dB (left, right; 0 or negative).
    std::array<Module_Meters, 4> module_meters;
    std::array<std::array<Meter_Value, 2>, 2> gain_reduction_db{};

    Module_Order module_order;

    double host_sample_rate = 44100.0;
    double processing_sample_rate = 44100.0;

    std::array<EQ_Record, 2> eq;
    std::array<int, 2> eq_selected_band{0, 0};
    std::array<FFT_Fifo, 2> analyser;
    std::array<SC_EQ_Record, 2> sc_eq;      // compressor, gate
    std::array<Dynamics_Record, 2> dynamics; // compressor, gate
    Distortion_Record distortion;

    Editor_Refresh editor_refresh;

    // Values mirrored by the stage listeners for other instances' editors, which read them
    // without the lock.
    std::atomic<float> input_db{0.0f};
    std::atomic<float> master_out_db{0.0f};
    std::atomic<float> lr_balance{0.0f};
    std::atomic<float> pan{0.0f};
    std::atomic<float> width{1.0f};

    bool processing_enabled = true;
    bool oversampling_on = false;

    // For editors, which reach the instance's parameters and host context through it.
    VelquinAudioProcessor& processor;

private:
    const juce::CriticalSection& lock;
};
