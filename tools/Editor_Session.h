#pragma once

#include "Editor_Window.h"
#include "Plugin_Host.h"
#include "Track_Link.h"

#include <memory>
#include <optional>
#include <vector>

// --set [K:]ID=TEXT: on instance K, or on every instance when K is left out.
struct Instance_Set
{
    std::optional<int> instance;
    juce::String id, text;
};

// The options of the shot and edit commands.
struct Editor_Options
{
    juce::File out; // shot only
    int instances = 1;
    int show = 0;
    std::optional<double> scale;
    std::vector<Instance_Set> sets;
    std::optional<std::vector<Linked_Track>> links;
    std::optional<juce::Point<int>> hover; // shot only
};

// args[0] is the command, args[1] the bundle. Throws Host_Error on a mistake.
Editor_Options parse_editor_options(const juce::StringArray& args);

// Instances loaded from one bundle in this process (so they share the plug-in's registry), each
// prepared and run for a few silent blocks, and the editor of one of them open on the screen.
class Editor_Session
{
public:
    Editor_Session(const juce::File& bundle, const Editor_Options& options);
    ~Editor_Session();

    Editor_Session(const Editor_Session&) = delete;
    Editor_Session& operator=(const Editor_Session&) = delete;

    const std::vector<std::unique_ptr<Plugin_Host>>& instances() const { return hosts; }
    Editor_Window& window() { return *shown; }

private:
    std::vector<std::unique_ptr<Plugin_Host>> hosts;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<Editor_Window> shown;
};
