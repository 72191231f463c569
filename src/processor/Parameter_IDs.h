#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Parameter identifiers and display names. Every part of the program builds a parameter's
// identifier through these builders, never by hand, so the strings exist in one place.
// Identifiers are plain concatenations; band numbers in them are index + 1.

namespace Index
{
enum Modules : int
{
    EQ1 = 0,
    EQ2 = 1,
    Comp = 2,
    Gate = 3,
};
inline constexpr int num_modules = 4;
inline constexpr int num_eq_modules = 2;
inline constexpr int num_eq_bands = 6;
inline constexpr int num_sc_eq_bands = 3;
inline constexpr int num_comp_sets = 2;

// The role of a parameter in its module: what the processor asks a module's
// getParameterListener for when it registers that parameter.
namespace Listener_Kind
{
enum EQ : std::size_t
{
    band_enabled = 0,
    band_gain = 1,
    band_freq = 2,
    band_q = 3,
    band_shape = 4,
    band_stereo_mode = 5,
    band_balance = 6,
    eq_enabled = 7,
    eq_output = 8,
    band_listen = 9,
    eq_auto_gain_enabled = 10,
};
enum Dynamics : std::size_t
{
    dynamics_enabled = 0,
    threshold = 1,
    ratio = 2,
    attack = 3,
    release = 4,
    dynamics_output = 5,
    mix = 6,
    sc_eq_band = 7,
    lr_link = 8,
    ext_sc_mix = 9,
    final_output = 10,
    sc_eq_listen_enabled = 11,
};
} // namespace Listener_Kind
} // namespace Index

inline juce::String band_number(std::size_t index) { return juce::String(static_cast<int>(index) + 1); }

namespace ID
{
namespace EQ
{
inline juce::String prefix(std::size_t module) { return module == 0 ? "eqtop" : "eqbot"; }
// setting -> f(module)
inline auto module_setting(const juce::String& setting)
{
    return [setting](std::size_t module) { return prefix(module) + setting; };
}
// setting -> f(module, band)
inline auto band_setting(const juce::String& setting)
{
    return [setting](std::size_t module, std::size_t band) { return prefix(module) + band_number(band) + setting; };
}

inline const auto enabled = module_setting("enabled");
inline const auto output = module_setting("output");
inline const auto auto_gain_enabled = module_setting("auto_gain_enabled");

namespace Band
{
inline const auto enabled = band_setting("enabled");
inline const auto gain = band_setting("gain");
inline const auto freq = band_setting("freq");
inline const auto q = band_setting("q");
inline const auto shape = band_setting("shape");
inline const auto stereo_mode = band_setting("stereo mode");
inline const auto balance = band_setting("balance");
inline const auto listen = band_setting("listen");
} // namespace Band
} // namespace EQ

// setting -> f(sidechain band) for the compressor ("comp") or the gate ("gate").
inline auto sc_eq_setting(const juce::String& module, const juce::String& setting)
{
    return [module, setting](std::size_t band) { return module + "sc_eq" + band_number(band) + setting; };
}

namespace Comp
{
// setting -> f(set): set 0 is the one the strip runs; set 1 (" R/S") is only exposed and saved.
inline auto setting(const juce::String& setting)
{
    return [setting](std::size_t set) { return "comp" + setting + (set == 0 ? "" : " R/S"); };
}
inline auto sc_eq(const juce::String& setting) { return sc_eq_setting("comp", setting); }
} // namespace Comp

namespace Gate
{
inline juce::String setting(const juce::String& setting) { return "gate" + setting; }
inline auto sc_eq(const juce::String& setting) { return sc_eq_setting("gate", setting); }
} // namespace Gate

inline const juce::String Distortion_Enabled = "distortion enabled";
inline const juce::String Distortion_Threshold = "distortion threshold";
inline const juce::String Distortion_Type = "distortion type";
inline const juce::String Distortion_Output = "distortion output";
inline const juce::String Distortion_Mix = "distortion mix";
inline const juce::String Input = "input";
inline const juce::String LR_Balance = "lr balance";
inline const juce::String Pan = "pan";
inline const juce::String Width = "width";
inline const juce::String MasterOut = "master out";
inline const juce::String Bypass = "bypass";
inline const juce::String Oversampling_Enabled = "oversampling enabled";
inline const juce::String Mute = "mute";
inline const juce::String Solo = "solo";
inline const juce::String Comp_Gain_Reduction = "comp gain reduction";
inline const juce::String Gate_Gain_Reduction = "gate gain reduction";
inline const juce::String Notify = "notify";
} // namespace ID

namespace Name
{
namespace EQ
{
inline juce::String prefix(std::size_t module) { return module == 0 ? "EQ1 " : "EQ2 "; }
inline auto module_setting(const juce::String& name)
{
    return [name](std::size_t module) { return prefix(module) + name; };
}
inline auto band_setting(const juce::String& name)
{
    return [name](std::size_t module, std::size_t band) { return prefix(module) + band_number(band) + " " + name; };
}
} // namespace EQ

inline auto sc_eq_setting(const juce::String& module, const juce::String& name)
{
    return [module, name](std::size_t band) { return module + " SC EQ " + band_number(band) + " " + name; };
}

namespace Comp
{
// Both compressor sets carry the same display names.
inline juce::String setting(const juce::String& name) { return "Comp " + name; }
inline auto sc_eq(const juce::String& name) { return sc_eq_setting("Comp", name); }
} // namespace Comp

namespace Gate
{
inline juce::String setting(const juce::String& name) { return "Gate " + name; }
inline auto sc_eq(const juce::String& name) { return sc_eq_setting("Gate", name); }
} // namespace Gate

inline const juce::String Distortion_Enabled = "Distortion Enabled";
inline const juce::String Distortion_Threshold = "Distortion Threshold";
inline const juce::String Distortion_Type = "Distortion Type";
inline const juce::String Distortion_Output = "Distortion Output";
inline const juce::String Distortion_Mix = "Distortion Mix";
inline const juce::String Input = "Input";
inline const juce::String LR_Balance = "LR Balance";
inline const juce::String Pan = "Pan";
inline const juce::String Width = "Width";
inline const juce::String MasterOut = "Master Out";
inline const juce::String Bypass = "Bypass";
inline const juce::String Oversampling_Enabled = "Oversampling Enabled";
inline const juce::String Mute = "Mute";
inline const juce::String Solo = "Solo";
inline const juce::String Comp_Gain_Reduction = "Comp Gain Reduction";
inline const juce::String Gate_Gain_Reduction = "Gate Gain Reduction";
inline const juce::String Notify = "Notify";
} // namespace Name
