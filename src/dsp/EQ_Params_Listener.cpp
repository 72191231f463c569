/*
 * Turns each band parameter change into published targets, filter designs and automatic-gain
 * factors. One character of the parameter ID names the change. Under the callback lock the
 * listener copies the band's settings, pending designs and version. Outside the lock it applies
 * the change, derives the secondary channel's gain and frequency, and designs the four pending
 * sections and the gain factors. Publishing succeeds only if no other change bumped the band's
 * version meanwhile; otherwise the whole round repeats on the newer state.
 */
#include "dsp/EQ_Params_Listener.h"

#include "dsp/Auto_Gain.h"
#include "dsp/EQ_Band_Design.h"
#include "dsp/Levels.h"

namespace
{
// Position of 10 Hz, one decade below the lowest band frequency: where the secondary channel of a
// low cut goes when it should not cut at all.
constexpr float ten_hz_position = -0.10034333f;

// Only these exchanges count as a swap; publish then exchanges the primary and secondary glide
// positions so each channel keeps gliding from where it was.
bool is_swap(int from, int to)
{
    return (from == Stereo_Mode::Left && to == Stereo_Mode::Right) ||
           (from == Stereo_Mode::Right && to == Stereo_Mode::Left) ||
           (from == Stereo_Mode::Mid && to == Stereo_Mode::Side) || (from == Stereo_Mode::Side && to == Stereo_Mode::Mid);
}

// The character that names a band setting; the rate notification is 'r'.
juce::juce_wchar setting_of(const juce::String& id, int position)
{
    // An ID too short to hold the setting yields 0, which apply rejects.
    return position < id.length() ? id[position] : 0;
}

bool two_sections(int shape, bool listen)
{
    // While listening, shapes 0, 2, 4 and 6 use two sections, matching the cut pairs or unity
    // pairs their listen filters are built from; otherwise only the 24 dB cuts do.
    return listen ? (shape == 0 || shape == 2 || shape == 4 || shape == 6) : Shape::is_24dB(shape);
}

// Copies what the listener decided into the published record, keeping what the audio thread owns.
void publish_targets(EQ_Parameters_& published, const EQ_Parameters_& decided)
{
    // Copied first because the assignment below overwrites the audio thread's fields, which are
    // then restored from this copy.
    const EQ_Parameters_ audio_side = published;
    published = decided;
    published.current_gain_position = audio_side.current_gain_position;
    published.current_freq_position = audio_side.current_freq_position;
    published.current_q_position = audio_side.current_q_position;
    published.current_secondary_gain_position = audio_side.current_secondary_gain_position;
    published.current_secondary_freq_position = audio_side.current_secondary_freq_position;
    published.current_mix = audio_side.current_mix;
    published.fade_active = audio_side.fade_active;
    // target_mix is kept too; publish sets it only when a change starts a fade.
    published.target_mix = audio_side.target_mix;
}
} // namespace

template <typename T>
EQ_Params_Listener<T>::EQ_Params_Listener(size_t band_index_, const EQ_Band_Context& context_)
    : band_index(band_index_), context(context_)
{
    // A band of a fixed-shape family takes its shape once here; apply rejects shape parameters for
    // such families.
    if constexpr (T::fixed_shapes)
        context.params->shape = T::shapes[band_index];
}

template <typename T> void EQ_Params_Listener<T>::parameterChanged(const juce::String& id, float value)
{
    // For a main band the setting letter follows the six characters of "eqtop1", at index 6; the
    // rate notification maps to 'r'.
    const auto setting = id == EQ_Rate_Notification ? juce::juce_wchar('r') : setting_of(id, T::setting_char);
    // Designs are made from a copy of the band's settings, outside the lock. If another thread
    // published a change to this band meanwhile, this change is made again on top of it, so the
    // last change of every parameter wins whichever threads deliver them.
    for (;;)
    {
        auto& record = *context.record;
        EQ_Parameters_ p;
        std::array<Band::Values, 4> pending;
        unsigned version;
        double fs;
        {
            // Only the copies are made under the lock; the designs below run outside it.
            const juce::ScopedLock lock(record.callback_lock());
            p = *context.params;
            pending = context.band->pending;
            version = context.band->pending_version;
            fs = record.processing_sample_rate;
        }
        const auto change = apply(p, setting, id, value);
        if (!change)
            return;
        // Balance, listen and rate changes do not ask the editor to refresh.
        if (setting != 'r' && setting != 'l' && setting != 'b')
            record.editor_refresh.set();

        // Must come before design, which takes the secondary gain and frequency computed here.
        update_secondary_positions(p, fs);
        p.two_sections = two_sections(p.shape, p.listen);
        EQ_Band_Design::design(p, fs, {p.gain, p.freq, p.secondary_gain, p.secondary_freq, p.q}, pending,
                               p.listen_edge_freq);
        // A section is flagged for double precision when rounding it to floats shifts its response
        // by more than the tolerance.
        for (auto& section : pending)
            section.needs_double = Filter_Design::rounding_error_db(section, fs) > Filter_Design::single_precision_tolerance_db;
        update_auto_gain(p, fs);
        // A false return means the band's version moved on; the loop reads the newer state and
        // applies this change on top of it.
        if (publish(p, pending, *change, version))
            return;
    }
}

template <typename T>
std::optional<typename EQ_Params_Listener<T>::Change>
EQ_Params_Listener<T>::apply(EQ_Parameters_& p, juce::juce_wchar setting, const juce::String& id, float value) const
{
    Change change;
    // Keeps linear gain, position and dB in step; for example, 6 dB gives position (6 + 30) / 60 =
    // 0.6.
    const auto set_gain = [&p](float db) {
        p.gain = Levels::db_to_gain(db);
        p.gain_position = Position::of_gain_db(db);
        p.gain_db = db;
    };
    switch (setting)
    {
    case 'b': p.balance = value; break;
    case 'e':
    {
        const bool on = value != 0.0f;
        // Filters are cleared only when turning on from off, so the band does not restart on state
        // left from when it was last active.
        change.reset_filters = on && !p.enabled;
        p.enabled = on;
        p.target_mix = on ? 1.0f : 0.0f;
        change.start_fade = true;
        break;
    }
    case 'f':
        p.freq = value;
        p.freq_position = Position::of_freq(value);
        break;
    case 'g':
        // A cut has no gain, so the change is dropped and nothing is published; the shape branch
        // below picks the parameter's value up later.
        if (Shape::is_cut(p.shape))
            return std::nullopt;
        set_gain(value);
        break;
    case 'l': p.listen = value != 0.0f; break;
    case 'q':
        p.q = value;
        p.q_position = Position::of_q(value);
        break;
    case 's':
        // "st..." is the stereo mode and "sh..." the shape; any other ID whose setting letter is
        // 's' is ignored.
        if (setting_of(id, T::setting_char + 1) == 't')
        {
            const int mode = static_cast<int>(value);
            change.swap = is_swap(p.stereo_mode, mode);
            p.stereo_mode = mode;
        }
        else if (setting_of(id, T::setting_char + 1) == 'h' && !T::fixed_shapes)
        {
            p.shape = static_cast<int>(value);
            // A restore delivers "gain" before "shape": a band that becomes a peak or shelf takes the
            // gain its parameter holds now, not the one it had before it was a cut.
            if (Shape::has_gain(p.shape) && context.gain_parameter != nullptr)
                set_gain(context.gain_parameter->load());
        }
        else
            return std::nullopt;
        break;
    // The rate notification changes no setting but still returns a change, so the band is
    // redesigned and published again.
    case 'r': break;
    default: return std::nullopt;
    }
    return change;
}

template <typename T>
bool EQ_Params_Listener<T>::publish(const EQ_Parameters_& p, const std::array<Band::Values, 4>& pending,
                                    const Change& change, unsigned version)
{
    const juce::ScopedLock lock(context.record->callback_lock());
    auto& band = *context.band;
    // Another publish happened since the copy was taken, and publishing now would discard it.
    if (band.pending_version != version)
        return false;
    auto& published = *context.params;
    publish_targets(published, p);
    if (change.swap)
    {
        std::swap(published.current_gain_position, published.current_secondary_gain_position);
        std::swap(published.current_freq_position, published.current_secondary_freq_position);
    }
    band.pending = pending;
    // Bumping the version makes any listener still designing from the old copy retry.
    ++band.pending_version;
    band.gliding = true;
    if (change.reset_filters)
        band.reset();
    if (change.start_fade)
    {
        // Set after publish_targets, which kept the old target, so only an enable change moves it.
        published.target_mix = p.target_mix;
        published.fade_active = true;
    }
    if (context.auto_gain_db != nullptr)
    {
        // Multiplies both channels' factors of every enabled band, this band's newly published
        // record among them. Two enabled bands with factors {0.5, 1} each give 0.25, stored as
        // about -12 dB.
        float product = 1.0f;
        for (const auto& other : context.all_bands)
            if (other.enabled)
                product *= other.auto_gain_factors[0] * other.auto_gain_factors[1];
        context.auto_gain_db->store(Levels::gain_to_db(product), std::memory_order_relaxed);
    }
    return true;
}

template <typename T> void EQ_Params_Listener<T>::update_secondary_positions(EQ_Parameters_& p, double fs) const
{
    const float b = p.balance;
    // Balance scales the secondary gain's distance from 0 dB. At balance 0.5, +15 dB (position
    // 0.75) gives position 0.625, which is +7.5 dB; a balance of -1 mirrors +15 dB to -15 dB.
    p.secondary_gain_position = (p.gain_position - 0.5f) * b + 0.5f;
    switch (p.shape)
    {
    case 0:
    // Low cuts slide the secondary frequency between 10 Hz at balance 0 and the band's own
    // frequency at balance 1; a negative balance leaves it at 10 Hz.
    case 1: p.secondary_freq_position = b >= 0.0f ? (p.freq_position - ten_hz_position) * b + ten_hz_position : ten_hz_position; break;
    case 5:
    case 6:
    {
        const float nyquist = static_cast<float>(fs / 2.0);
        // High cuts slide toward Nyquist's position, capped at 1 (20 kHz). At 44.1 kHz, Nyquist
        // lies above 20 kHz, so the cap applies; a rate of zero gives position 0.
        const float top = nyquist <= 0.0f ? 0.0f : std::min(1.0f, Position::of_freq(nyquist));
        p.secondary_freq_position = b >= 0.0f ? b * (p.freq_position - top) + top : top;
        break;
    }
    default: p.secondary_freq_position = p.freq_position; break;
    }
    p.secondary_gain = Position::to_linear_gain(p.secondary_gain_position);
    p.secondary_freq = Position::to_freq(p.secondary_freq_position);
}

template <typename T> void EQ_Params_Listener<T>::update_auto_gain(EQ_Parameters_& p, double fs) const
{
    // Sidechain equalisers pass an empty span, and their factors stay as copied.
    if (context.all_bands.empty())
        return;
    const float primary = Auto_Gain::band_factor(p.gain, p.freq, p.shape, p.q, fs);
    // In stereo both channels share the primary factor; other modes compute the secondary one from
    // the secondary gain and frequency.
    const float secondary = p.stereo_mode == Stereo_Mode::Stereo
                                ? primary
                                : Auto_Gain::band_factor(p.secondary_gain, p.secondary_freq, p.shape, p.q, fs);
    p.auto_gain_factors = {primary, secondary};
}

template class EQ_Params_Listener<Normal_EQ_Type>;
template class EQ_Params_Listener<SC_EQ_Type>;
