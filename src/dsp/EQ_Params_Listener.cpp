#include "dsp/EQ_Params_Listener.h"

#include "dsp/Auto_Gain.h"
#include "dsp/Filter_Design.h"
#include "dsp/Levels.h"

namespace
{
// Position of 10 Hz, one decade below the lowest band frequency: where the secondary channel of a
// low cut goes when it should not cut at all.
constexpr float ten_hz_position = -0.10034333f;
constexpr float glide_snap = 0.001f;

const Band::Values unity_values{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

bool is_swap(int from, int to)
{
    return (from == Stereo_Mode::Left && to == Stereo_Mode::Right) ||
           (from == Stereo_Mode::Right && to == Stereo_Mode::Left) ||
           (from == Stereo_Mode::Mid && to == Stereo_Mode::Side) || (from == Stereo_Mode::Side && to == Stereo_Mode::Mid);
}

// The character that names a band setting; the rate notification is 'r'.
juce::juce_wchar setting_of(const juce::String& id, int position)
{
    return position < id.length() ? id[position] : 0;
}

bool two_sections(int shape, bool listen)
{
    return listen ? (shape == 0 || shape == 2 || shape == 4 || shape == 6) : Shape::is_24dB(shape);
}

// Channel A takes the primary design in stereo, left and mid modes; B takes it in right and side.
bool a_is_primary(int mode) { return mode != Stereo_Mode::Right && mode != Stereo_Mode::Side; }

// Puts a band's designs into its four roles: the primary design on the primary channel. A failed
// (empty) design leaves its roles as they were and reports them invalid.
std::array<bool, 4> place(const EQ_Parameters_& p, const std::optional<Filter_Design::Band_Sections>& primary,
                          const std::optional<Filter_Design::Band_Sections>& secondary,
                          std::array<Band::Values, 4>& out)
{
    std::array<bool, 4> valid{};
    const auto put = [&](Band::Role first, const std::optional<Filter_Design::Band_Sections>& s) {
        if (!s)
            return;
        const auto r = static_cast<size_t>(first);
        out[r] = s->section[0].c;
        out[r + 1] = s->count > 1 ? s->section[1].c : unity_values;
        valid[r] = valid[r + 1] = true;
    };
    const bool a_primary = a_is_primary(p.stereo_mode);
    put(Band::A1, a_primary ? primary : secondary);
    put(Band::B1, a_primary ? secondary : primary);
    return valid;
}

float gain_of_position(float position) { return Levels::db_to_gain(Position::to_gain_db(position)); }

// Copies what the listener decided into the published record, keeping what the audio thread owns.
void publish_targets(EQ_Parameters_& published, const EQ_Parameters_& decided)
{
    const EQ_Parameters_ audio_side = published;
    published = decided;
    published.current_gain_position = audio_side.current_gain_position;
    published.current_freq_position = audio_side.current_freq_position;
    published.current_q_position = audio_side.current_q_position;
    published.current_secondary_gain_position = audio_side.current_secondary_gain_position;
    published.current_secondary_freq_position = audio_side.current_secondary_freq_position;
    published.current_mix = audio_side.current_mix;
    published.fade_active = audio_side.fade_active;
    published.target_mix = audio_side.target_mix;
}
} // namespace

template <typename T>
EQ_Params_Listener<T>::EQ_Params_Listener(size_t band_index_, const EQ_Band_Context& context_)
    : band_index(band_index_), context(context_)
{
    if constexpr (T::fixed_shapes)
        context.params->shape = T::shapes[band_index];
}

template <typename T> void EQ_Params_Listener<T>::parameterChanged(const juce::String& id, float value)
{
    auto& record = *context.record;
    EQ_Parameters_ p;
    std::array<Band::Values, 4> pending;
    {
        const juce::ScopedLock lock(record.callback_lock());
        p = *context.params;
        pending = context.band->pending;
    }
    bool reset_filters = false, start_fade = false, swap = false;
    const auto set_gain = [&p](float db) {
        p.gain = Levels::db_to_gain(db);
        p.gain_position = Position::of_gain_db(db);
        p.gain_db = db;
    };

    const auto setting = id == EQ_Rate_Notification ? juce::juce_wchar('r') : setting_of(id, T::setting_char);
    switch (setting)
    {
    case 'b': p.balance = value; break;
    case 'e':
    {
        const bool on = value != 0.0f;
        reset_filters = on && !p.enabled;
        p.enabled = on;
        p.target_mix = on ? 1.0f : 0.0f;
        start_fade = true;
        break;
    }
    case 'f':
        p.freq = value;
        p.freq_position = Position::of_freq(value);
        break;
    case 'g':
        if (Shape::is_cut(p.shape))
            return;
        set_gain(value);
        break;
    case 'l': p.listen = value != 0.0f; break;
    case 'q':
        p.q = value;
        p.q_position = Position::of_q(value);
        break;
    case 's':
        if (setting_of(id, T::setting_char + 1) == 't')
        {
            const int mode = static_cast<int>(value);
            swap = is_swap(p.stereo_mode, mode);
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
            return;
        break;
    case 'r': break;
    default: return;
    }
    if (setting != 'r' && setting != 'l' && setting != 'b')
        record.editor_refresh = true;

    update_secondary_positions(p);
    p.two_sections = two_sections(p.shape, p.listen);
    design(p, {p.gain, p.freq, p.secondary_gain, p.secondary_freq, p.q}, pending, p.listen_edge_freq);
    update_auto_gain(p);

    const juce::ScopedLock lock(record.callback_lock());
    auto& published = *context.params;
    publish_targets(published, p);
    auto& band = *context.band;
    if (swap)
    {
        std::swap(published.current_gain_position, published.current_secondary_gain_position);
        std::swap(published.current_freq_position, published.current_secondary_freq_position);
    }
    band.pending = pending;
    ++band.pending_version;
    band.gliding = true;
    if (reset_filters)
        band.reset();
    if (start_fade)
    {
        published.target_mix = p.target_mix;
        published.fade_active = true;
    }
    if (context.auto_gain_db != nullptr)
    {
        float product = 1.0f;
        for (const auto& other : context.all_bands)
            if (other.enabled)
                product *= other.auto_gain_factors[0] * other.auto_gain_factors[1];
        *context.auto_gain_db = Levels::gain_to_db(product);
    }
}

template <typename T> void EQ_Params_Listener<T>::update_secondary_positions(EQ_Parameters_& p) const
{
    const float b = p.balance;
    p.secondary_gain_position = (p.gain_position - 0.5f) * b + 0.5f;
    switch (p.shape)
    {
    case 0:
    case 1: p.secondary_freq_position = b >= 0.0f ? (p.freq_position - ten_hz_position) * b + ten_hz_position : ten_hz_position; break;
    case 5:
    case 6:
    {
        const float nyquist = static_cast<float>(rate() / 2.0);
        const float top = nyquist <= 0.0f ? 0.0f : std::min(1.0f, Position::of_freq(nyquist));
        p.secondary_freq_position = b >= 0.0f ? b * (p.freq_position - top) + top : top;
        break;
    }
    default: p.secondary_freq_position = p.freq_position; break;
    }
    p.secondary_gain = gain_of_position(p.secondary_gain_position);
    p.secondary_freq = Position::to_freq(p.secondary_freq_position);
}

template <typename T>
std::array<bool, 4> EQ_Params_Listener<T>::design(const EQ_Parameters_& p, const Design_Input& in,
                                                  std::array<Band::Values, 4>& out, float& edge) const
{
    using namespace Filter_Design;
    const double fs = rate();
    if (p.listen)
    {
        const auto listen = make_listen_filter(p.shape, fs, in.freq, in.q);
        edge = listen.edge_frequency;
        return place(p, listen.sections, listen.sections, out);
    }
    const auto primary = make_band_sections(p.shape, fs, in.freq, in.q, in.gain);
    if (p.stereo_mode == Stereo_Mode::Stereo)
        return place(p, primary, primary, out);
    return place(p, primary, make_band_sections(p.shape, fs, in.secondary_freq, in.q, in.secondary_gain), out);
}

template <typename T> void EQ_Params_Listener<T>::design_run(const EQ_Parameters_& p, std::span<const Design_Input> inputs)
{
    using namespace Filter_Design;
    const size_t n = inputs.size();
    if (p.listen)
    {
        float edge = 0.0f;
        for (size_t i = 0; i < n; ++i)
            run_valid[i] = design(p, inputs[i], run_values[i], edge);
        return;
    }
    const bool stereo = p.stereo_mode == Stereo_Mode::Stereo;
    std::array<Design_Point, glide_run> primary_points, secondary_points;
    for (size_t i = 0; i < n; ++i)
    {
        primary_points[i] = {inputs[i].freq, inputs[i].q, inputs[i].gain};
        secondary_points[i] = {inputs[i].secondary_freq, inputs[i].q, inputs[i].secondary_gain};
    }
    std::array<std::optional<Band_Sections>, glide_run> primary, secondary;
    make_band_sections(p.shape, rate(), std::span(primary_points).first(n), std::span(primary).first(n));
    if (!stereo)
        make_band_sections(p.shape, rate(), std::span(secondary_points).first(n), std::span(secondary).first(n));
    for (size_t i = 0; i < n; ++i)
        run_valid[i] = place(p, primary[i], stereo ? primary[i] : secondary[i], run_values[i]);
}

template <typename T> void EQ_Params_Listener<T>::update_auto_gain(EQ_Parameters_& p) const
{
    if (context.all_bands.empty())
        return;
    const double fs = rate();
    const float primary = Auto_Gain::band_factor(p.gain, p.freq, p.shape, p.q, fs);
    const float secondary = p.stereo_mode == Stereo_Mode::Stereo
                                ? primary
                                : Auto_Gain::band_factor(p.secondary_gain, p.secondary_freq, p.shape, p.q, fs);
    p.auto_gain_factors = {primary, secondary};
}

template <typename T> void EQ_Params_Listener<T>::update_coeff(bool fromListener)
{
    if (fromListener)
        rate_changed();
    else if (context.band->gliding && glide(1) == 1)
        install_glide_sample(0);
}

template <typename T> typename EQ_Params_Listener<T>::Design_Input EQ_Params_Listener<T>::step_glide()
{
    auto& p = *context.params;
    const float c = *context.glide_coefficient;
    struct Glide
    {
        float& current;
        float target;
    };
    Glide glides[] = {{p.current_gain_position, p.gain_position},
                      {p.current_freq_position, p.freq_position},
                      {p.current_q_position, p.q_position},
                      {p.current_secondary_gain_position, p.secondary_gain_position},
                      {p.current_secondary_freq_position, p.secondary_freq_position}};
    bool all_close = true;
    for (auto& g : glides)
    {
        if (std::abs(g.current - g.target) > glide_snap)
            g.current = (g.current - g.target) * c + g.target;
        all_close = all_close && std::abs(g.current - g.target) <= glide_snap;
    }
    if (all_close)
    {
        for (auto& g : glides)
            g.current = g.target;
        context.band->gliding = false;
    }

    // Usually only some positions move (a frequency sweep keeps its gain): values of unchanged
    // positions are reused, which gives the same numbers without the transcendental calls.
    const bool stereo = p.stereo_mode == Stereo_Mode::Stereo;
    const float gain = glide_values.gain(p.current_gain_position, gain_of_position);
    const float freq = glide_values.freq(p.current_freq_position, Position::to_freq);
    return {gain, freq,
            stereo ? gain : glide_values.secondary_gain(p.current_secondary_gain_position, gain_of_position),
            stereo ? freq : glide_values.secondary_freq(p.current_secondary_freq_position, Position::to_freq),
            glide_values.q(p.current_q_position, Position::to_q)};
}

template <typename T> size_t EQ_Params_Listener<T>::glide(size_t samples)
{
    std::array<Design_Input, glide_run> inputs;
    size_t n = 0;
    while (n < std::min(samples, glide_run) && context.band->gliding)
        inputs[n++] = step_glide();
    design_run(*context.params, std::span(inputs).first(n));
    return n;
}

template <typename T> void EQ_Params_Listener<T>::install_glide_sample(size_t k)
{
    // Second sections run only in two-section bands; the others are installed when settling.
    const size_t step = context.params->two_sections ? 1 : 2;
    for (size_t r = 0; r < 4; r += step)
        if (run_valid[k][r])
            context.band->install(static_cast<Band::Role>(r), run_values[k][r]);
}

template <typename T> void EQ_Params_Listener<T>::settle()
{
    const juce::ScopedLock lock(context.record->callback_lock());
    auto& p = *context.params;
    p.current_gain_position = p.gain_position;
    p.current_freq_position = p.freq_position;
    p.current_q_position = p.q_position;
    p.current_secondary_gain_position = p.secondary_gain_position;
    p.current_secondary_freq_position = p.secondary_freq_position;
    p.current_mix = p.target_mix = p.enabled ? 1.0f : 0.0f;
    p.fade_active = false;
    context.band->gliding = false;
    context.band->install_pending();
}

// ---------------------------------------------------------------------------------------------

template <typename T>
void EQ_Band_Processor<T>::configure_and_process_band(EQ_Parameters_& p, Band& band, EQ_Params_Listener<T>& listener,
                                                      juce::dsp::AudioBlock<float>& block, float glide_coefficient)
{
    if ((!p.enabled && !p.fade_active) || block.getNumChannels() < 2)
        return;
    // Stereo bands run on both channels; the others on their own channel, and on the other one
    // too unless it would get nothing (a cut with no balance).
    const bool both = p.stereo_mode == Stereo_Mode::Stereo || p.processes_secondary();
    const bool a_primary = a_is_primary(p.stereo_mode);
    const bool channel_a = a_primary || both;
    const bool channel_b = !a_primary || both;
    const bool mid_side = p.stereo_mode == Stereo_Mode::Mid || p.stereo_mode == Stereo_Mode::Side;
    auto* left = block.getChannelPointer(0);
    auto* right = block.getChannelPointer(1);
    const auto n = block.getNumSamples();

    if (mid_side)
        for (size_t i = 0; i < n; ++i)
        {
            const float l = left[i], r = right[i];
            left[i] = l + r;
            right[i] = l - r;
        }
    apply_band_processing(p, band, listener, block, channel_a, channel_b, glide_coefficient);
    if (mid_side)
        for (size_t i = 0; i < n; ++i)
        {
            const float m = left[i], s = right[i];
            left[i] = 0.5f * (m + s);
            right[i] = 0.5f * (m - s);
        }
}

template <typename T>
void EQ_Band_Processor<T>::apply_band_processing(EQ_Parameters_& p, Band& band, EQ_Params_Listener<T>& listener,
                                                 juce::dsp::AudioBlock<float>& block, bool channel_a, bool channel_b,
                                                 float c)
{
    const bool channels[2] = {channel_a, channel_b};
    const auto n = block.getNumSamples();

    if (!p.fade_active && !band.gliding && p.enabled)
    {
        // Steady: pending coefficients can only change between blocks (they are published under
        // the callback lock), so whole-block filtering is the same as sample by sample.
        if (band.pending_version != band.installed_version)
            band.install_pending();
        for (size_t ch = 0; ch < 2; ++ch)
        {
            if (!channels[ch])
                continue;
            auto channel = block.getSingleChannelBlock(ch);
            const juce::dsp::ProcessContextReplacing<float> context(channel);
            band.filters[ch * 2].process(context);
            if (p.two_sections)
                band.filters[ch * 2 + 1].process(context);
        }
        band.snap_to_zero();
        return;
    }

    // Glide coefficients are designed a run of samples ahead: nothing but the glide itself moves
    // them within a block.
    for (size_t start = 0; start < n; start += EQ_Params_Listener<T>::glide_run)
    {
        const size_t length = std::min(n - start, EQ_Params_Listener<T>::glide_run);
        const size_t glided = band.gliding ? listener.glide(length) : 0;
        for (size_t k = 0; k < length; ++k)
        {
            const size_t i = start + k;
            const bool fading = p.fade_active;
            if (fading)
            {
                p.current_mix = (p.current_mix - p.target_mix) * c + p.target_mix;
                if (std::abs(p.current_mix - p.target_mix) < glide_snap)
                {
                    p.current_mix = p.target_mix;
                    p.fade_active = false;
                }
            }
            if (k < glided)
                listener.install_glide_sample(k);
            else if (band.pending_version != band.installed_version)
                band.install_pending();

            const bool mix = fading || !p.enabled;
            for (size_t ch = 0; ch < 2; ++ch)
            {
                if (!channels[ch])
                    continue;
                float* data = block.getChannelPointer(ch);
                const float dry = data[i];
                float wet = band.filters[ch * 2].processSample(dry);
                if (p.two_sections)
                    wet = band.filters[ch * 2 + 1].processSample(wet);
                data[i] = mix ? dry + (wet - dry) * p.current_mix : wet;
            }
        }
    }
    band.snap_to_zero();
}

template class EQ_Params_Listener<Normal_EQ_Type>;
template class EQ_Params_Listener<SC_EQ_Type>;
template struct EQ_Band_Processor<Normal_EQ_Type>;
template struct EQ_Band_Processor<SC_EQ_Type>;
