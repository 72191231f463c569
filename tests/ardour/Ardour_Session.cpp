/*
 * Runs Ardour's headless tools against a private temporary home, so each test gets its own
 * settings, plug-in cache and session. The constructor builds that home, copies one bundle into
 * its .vst3 folder, backdates it and scans it. Every tool call then goes through run, which
 * prefixes env(1) and timeout(1). The session-driving calls go through lua, which adds the runner
 * and script. export_mix retries the exporter and picks an output it can trust.
 */
#include "ardour/Ardour_Session.h"

#include <sys/stat.h>

namespace
{
const juce::File lua_runner("/usr/bin/ardour7-lua");
const juce::File exporter("/usr/bin/ardour7-export");
// Serves both as LD_LIBRARY_PATH for every run and as the folder holding the plug-in scanner.
const juce::File ardour_libraries("/usr/lib/ardour7");
constexpr int lua_timeout_seconds = 90;
constexpr int export_timeout_seconds = 60;
constexpr int export_attempts = 8;

// Ardour trusts its plug-in cache only when the binary is strictly older than the cache entry,
// at one second's resolution.
void age(const juce::File& bundle)
{
    // One minute back is far beyond the one-second resolution, so the cache entry written by the
    // later scan is strictly newer.
    const auto past = juce::Time::getCurrentTime() - juce::RelativeTime::minutes(1);
    bundle.setLastModificationTime(past);
    // Recursive, so every file and folder inside the bundle is backdated, not only its top folder.
    for (const auto& entry : juce::RangedDirectoryIterator(bundle, true, "*", juce::File::findFilesAndDirectories))
        entry.getFile().setLastModificationTime(past);
}
} // namespace

std::vector<juce::StringArray> Ardour_Session::results(const Run& run)
{
    std::vector<juce::StringArray> lines;
    for (const auto& line : juce::StringArray::fromLines(run.output))
        if (line.startsWith("result\t"))
        {
            // Example: "result\tcontrol\t1\t3" becomes {"control", "1", "3"} once the leading word
            // is removed below.
            auto fields = juce::StringArray::fromTokens(line, "\t", {});
            fields.remove(0);
            lines.push_back(fields);
        }
    return lines;
}

bool Ardour_Session::installed() { return lua_runner.existsAsFile() && exporter.existsAsFile(); }

Ardour_Session::Ardour_Session(const juce::File& bundle)
    : home(juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("ardentis-ardour-", {}, false))
{
    // The runtime folder must exist before chmod below can narrow it to owner-only access.
    for (const auto* sub : {"config", "cache", "runtime", ".vst3"})
        home.getChildFile(sub).createDirectory();
    // Ardour refuses a runtime folder that others can read.
    ::chmod(home.getChildFile("runtime").getFullPathName().toRawUTF8(), S_IRWXU);
    // The copy keeps the bundle's own folder name, directly under the home's .vst3 folder.
    const auto installed_bundle = home.getChildFile(".vst3").getChildFile(bundle.getFileName());
    bundle.copyDirectoryTo(installed_bundle);
    // Must follow the copy, since the copy carries fresh modification times.
    age(installed_bundle);
    // A failed scan shows as the script's "plug-in not found".
    run({ardour_libraries.getChildFile("ardour-vst3-scanner").getFullPathName(), "-f",
         installed_bundle.getFullPathName()},
        lua_timeout_seconds);
}

// Removes the whole home, including the session, every export attempt and the probe file.
Ardour_Session::~Ardour_Session() { home.deleteRecursively(); }

Ardour_Session::Run Ardour_Session::lua(juce::StringArray args) const
{
    // Both inserts go to the front, so the script is inserted first and the runner ends up before
    // it.
    args.insert(0, ARDENTIS_ARDOUR_SCRIPT);
    args.insert(0, lua_runner.getFullPathName());
    return run(args, lua_timeout_seconds);
}

Ardour_Session::Run Ardour_Session::run(const juce::StringArray& command, int timeout_seconds) const
{
    // The environment goes through env(1) and the time limit through timeout(1), which also
    // reports a run killed by a signal as 128 + the signal.
    juce::StringArray full{"env",
                           "HOME=" + home.getFullPathName(),
                           "XDG_CONFIG_HOME=" + home.getChildFile("config").getFullPathName(),
                           "XDG_CACHE_HOME=" + home.getChildFile("cache").getFullPathName(),
                           "XDG_RUNTIME_DIR=" + home.getChildFile("runtime").getFullPathName(),
                           "LD_LIBRARY_PATH=" + ardour_libraries.getFullPathName(),
                           "ARDENTIS_PROBE_FILE=" + probe_file().getFullPathName(),
                           "timeout",
                           "--kill-after=5",
                                   juce::String(timeout_seconds)};
    // The tool's own arguments come after timeout's seconds, so timeout runs the tool inside env's
    // environment.
    full.addArray(command);
    return Host_Run::run_program(full);
}

std::optional<juce::File> Ardour_Session::export_mix(juce::String& log) const
{
    juce::Array<juce::File> aborted;
    for (int attempt = 1; attempt <= export_attempts; ++attempt)
    {
        // Each attempt writes its own file, so an aborted attempt's output survives for comparison
        // with later ones.
        const auto out = home.getChildFile("export-" + juce::String(attempt) + ".wav");
        const auto exported = run({exporter.getFullPathName(), "-b", "float", "-o", out.getFullPathName(),
                                   folder().getFullPathName(), name},
                                  export_timeout_seconds);
        log << "export " << attempt << ": exit " << exported.exit_code << "\n";
        // With no file there is nothing to trust or compare, so the next attempt runs.
        if (!out.existsAsFile())
            continue;
        if (exported.exit_code == 0)
            return out;
        // For example, if attempts 2 and 5 both abort with byte-identical files, export-5.wav is
        // returned.
        for (const auto& earlier : aborted)
            if (earlier.hasIdenticalContentTo(out))
                return out;
        aborted.add(out);
    }
    // Reached after all eight attempts, when none exited cleanly and no two aborted files matched.
    return std::nullopt;
}

juce::File Ardour_Session::recorded(const juce::String& track, char channel) const
{
    // Under interchange/, in a folder named after the session's folder.
    const auto files = folder().getChildFile("interchange").findChildFiles(
        juce::File::findFiles, true, "*_" + track + "-*%" + juce::String::charToString(channel) + ".wav");
    // Zero matches, or more than one, give an empty File rather than a guess.
    return files.size() == 1 ? files.getFirst() : juce::File();
}
