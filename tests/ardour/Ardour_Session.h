#pragma once

#include "tools/Host_Run.h"

#include <juce_core/juce_core.h>

#include <optional>

// Ardour 7 from Debian, run headless in a private home: its settings, plug-in cache and plug-in
// folder live in a temporary folder that goes with this object, and the user's are left alone.
// Sessions are driven by session.lua beside this file.
class Ardour_Session
{
public:
    using Run = Host_Run;

    // The script's "result" lines, split at their tabs, without the leading word.
    static std::vector<juce::StringArray> results(const Run& run);

    static bool installed();

    // Installs the bundle as the home's only plug-in and scans it, as Ardour's headless tools
    // never scan by themselves.
    explicit Ardour_Session(const juce::File& bundle);
    ~Ardour_Session();

    Run create(const juce::File& settings) const { return lua({"create", folder().getFullPathName(), name, settings.getFullPathName()}); }
    Run read() const { return lua({"read", folder().getFullPathName(), name}); }
    Run context() const { return lua({"context", folder().getFullPathName(), name}); }

    // The master bus's mix-down of the session range as 32-bit float. Ardour 7.3's exporter aborts
    // in about half its runs, and an aborted run may write garbage: an export is trusted when it
    // exited normally, or when two aborted ones wrote the same bytes. `log` tells each attempt.
    std::optional<juce::File> export_mix(juce::String& log) const;

    // The file a track's channel ('L' or 'R') was recorded to.
    juce::File recorded(const juce::String& track, char channel) const;

    // Where the probe build of the bundle reports what its instances received.
    juce::File probe_file() const { return home.getChildFile("probe.txt"); }

private:
    static constexpr const char* name = "ardentis";

    juce::File folder() const { return home.getChildFile("session"); }
    Run lua(juce::StringArray args) const;
    Run run(const juce::StringArray& command, int timeout_seconds) const;

    juce::File home;
};
