#pragma once

#include <juce_core/juce_core.h>

// Runs the project's command-line host on the built bundle, as a user would.
struct Host_Run
{
    int exit_code = -1;
    juce::String output;

    static Host_Run run(juce::StringArray args)
    {
        args.insert(0, ARDENTIS_HOST_PATH);
        juce::ChildProcess child;
        Host_Run result;
        if (!child.start(args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return result;
        result.output = child.readAllProcessOutput();
        child.waitForProcessToFinish(120000);
        result.exit_code = static_cast<int>(child.getExitCode());
        return result;
    }

    static juce::String bundle() { return juce::File(ARDENTIS_VST3_PATH).getFullPathName(); }
};
