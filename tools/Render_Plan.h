#pragma once

#include "Plugin_Host.h"

#include <vector>

// What a render changes and reads back (--at, --ramp, --print, --print-every). Requests are read
// from the command line first, then checked against the loaded plug-in and the length of the
// render, so that a mistake stops the command before a single block is processed.

// An --at or --ramp as typed: the normalised value runs in a straight line from one time to
// another. An --at is a line from a time to the same time, with one text.
struct Automation_Line
{
    juce::String option; // "--at 0.5", for messages
    double from_seconds = 0.0, to_seconds = 0.0;
    juce::String id, from_text, to_text;
};

// --at SECONDS ID=TEXT
Automation_Line parse_at(const juce::String& seconds, const juce::String& assignment);
// --ramp SECONDS_FROM SECONDS_TO ID=TEXT_FROM..TEXT_TO
Automation_Line parse_ramp(const juce::String& from, const juce::String& to, const juce::String& assignment);

// --print-every SECONDS ID
struct Poll_Request
{
    juce::String option; // "--print-every 0.1", for messages
    double interval_seconds = 0.0;
    juce::String id;
};
Poll_Request parse_poll(const juce::String& interval, const juce::String& id);

struct Render_Requests
{
    std::vector<Automation_Line> automation; // in command-line order
    std::vector<Poll_Request> polls;
    juce::StringArray prints; // --print ID
};

// Where the blocks of a render fall.
struct Block_Grid
{
    double rate = 48000.0;
    int block_size = 512;
    int length = 0; // samples

    int count() const { return (length + block_size - 1) / block_size; }
    int start(int block) const { return block * block_size; }
    double start_seconds(int block) const { return start(block) / rate; }
};

// A normalised value handed to a parameter just before a block is processed.
struct Timed_Change
{
    int block = 0;
    juce::AudioProcessorParameter* parameter = nullptr;
    float value = 0.0f;
};

// A parameter read back as the host sees it, under the ID it was asked for by.
struct Watched_Parameter
{
    juce::String id;
    juce::AudioProcessorParameter* parameter = nullptr;

    // "ID<TAB>value text<TAB>normalised value"
    juce::String reading() const;
};

// A --print-every checked against the plug-in.
struct Poll
{
    double interval_samples = 0.0;
    Watched_Parameter watched;

    // True for the first block that starts at or after a multiple of the interval; a block that
    // several multiples lead to is read once.
    bool due(const Block_Grid& grid, int block) const;
};

struct Render_Plan
{
    std::vector<Timed_Change> changes; // in block order, command-line order within a block
    std::vector<Poll> polls;
    std::vector<Watched_Parameter> prints;
};

// Throws Host_Error for a time outside the render, an unknown ID or a text the parameter cannot read.
Render_Plan make_render_plan(Plugin_Host& host, const Block_Grid& grid, const Render_Requests& requests);

// Plays the plan's changes block by block. JUCE's VST3 hosting sends the values set before a
// `process` call in that call's parameter-change queue, as a host sends automation.
class Automation_Player
{
public:
    explicit Automation_Player(const std::vector<Timed_Change>& changes_to_play) : changes(changes_to_play) {}
    void apply(int block);

private:
    const std::vector<Timed_Change>& changes;
    std::size_t next = 0;
};
