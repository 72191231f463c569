#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

// Runs the project's command-line host on the built bundle, as a user would.
struct Host_Run
{
    int exit_code = -1;
    juce::String output;

    static Host_Run run(juce::StringArray args)
    {
        args.insert(0, ARDENTIS_HOST_PATH);
        return run_program(args);
    }

    // Any program, its output (standard output and error) read to the end.
    static Host_Run run_program(const juce::StringArray& command)
    {
        juce::ChildProcess child;
        Host_Run result;
        if (!child.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return result;
        result.output = child.readAllProcessOutput();
        child.waitForProcessToFinish(120000);
        result.exit_code = static_cast<int>(child.getExitCode());
        return result;
    }

    static juce::String bundle() { return juce::File(ARDENTIS_VST3_PATH).getFullPathName(); }

    // Writes 32-bit float samples, replacing the file; false when it cannot.
    static bool write_wav(const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
    {
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
            file.createOutputStream().release(), rate, static_cast<unsigned>(audio.getNumChannels()), 32, {}, 0));
        return writer != nullptr && writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    }

    // A WAV file the host wrote; empty when there is none.
    static juce::AudioBuffer<float> read_wav(const juce::File& file)
    {
        auto stream = file.createInputStream();
        if (stream == nullptr)
            return {};
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(stream.release(), true));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> audio(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
        reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }
};
