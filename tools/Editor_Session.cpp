/*
 * Turns the shot and edit command lines into Editor_Options and builds the session from them. The
 * session loads every instance from the one bundle, applies the --set texts, prepares each
 * instance and runs it through silent blocks, then opens the chosen instance's editor in a window.
 * After that it links tracks and scales the editor. The destructor undoes these steps in reverse
 * order.
 */
#include "Editor_Session.h"

namespace
{
constexpr double sample_rate = 48000.0;
constexpr int block_size = 512;
// Enough processing for the meters to hold a reading.
constexpr int silent_blocks = 8;
// The editor's design canvas is this many units wide; --scale is editor pixels per unit.
constexpr double design_width = 2199.0;

int count_from(const juce::String& text, const juce::String& option)
{
    // Only digits are accepted, so an empty text or a sign is rejected: "-1" throws here and never
    // reaches check.
    if (text.isEmpty() || !text.containsOnly("0123456789"))
        throw Host_Error(option.toStdString() + " wants a whole number, got: " + text.toStdString());
    return text.getIntValue();
}

Instance_Set parse_set(const juce::String& assignment)
{
    // The split is at the first '=', so TEXT may hold '=' itself: "1:gain=a=b" gives instance 1,
    // id "gain" and text "a=b". A non-numeric prefix before ':' throws through count_from.
    if (!assignment.contains("="))
        throw Host_Error("--set wants [K:]ID=TEXT, got: " + assignment.toStdString());
    Instance_Set set;
    set.id = assignment.upToFirstOccurrenceOf("=", false, false);
    set.text = assignment.fromFirstOccurrenceOf("=", false, false);
    if (set.id.contains(":"))
    {
        set.instance = count_from(set.id.upToFirstOccurrenceOf(":", false, false), "--set K:ID=TEXT");
        set.id = set.id.fromFirstOccurrenceOf(":", false, false);
    }
    return set;
}

juce::Point<int> parse_point(const juce::String& text)
{
    const auto x = text.upToFirstOccurrenceOf(",", false, false).trim();
    const auto y = text.fromFirstOccurrenceOf(",", false, false).trim();
    // Each side of the comma is trimmed, so " 10, -3" gives (10, -3), and negative editor pixels
    // are allowed.
    const auto is_number = [](const juce::String& s) { return s.isNotEmpty() && s.containsOnly("-0123456789"); };
    if (!text.contains(",") || !is_number(x) || !is_number(y))
        throw Host_Error("--hover wants X,Y in editor pixels, got: " + text.toStdString());
    return {x.getIntValue(), y.getIntValue()};
}

void check(const Editor_Options& o, bool is_shot)
{
    // A default File means --out was never given.
    if (is_shot && o.out == juce::File())
        throw Host_Error("shot needs --out FILE.png");
    if (o.instances < 1)
        throw Host_Error("--instances must be at least 1");
    // --show is a zero-based index, so with --instances 2 only 0 and 1 pass. It cannot be negative
    // because count_from accepts digits only.
    if (o.show >= o.instances)
        throw Host_Error("--show " + std::to_string(o.show) + " names no instance of " + std::to_string(o.instances));
    // --scale is read with getDoubleValue, so text that is not a number becomes 0 and is rejected
    // here.
    if (o.scale && *o.scale <= 0.0)
        throw Host_Error("--scale must be positive");
    for (const auto& set : o.sets)
        if (set.instance && *set.instance >= o.instances)
            throw Host_Error("--set " + std::to_string(*set.instance) + ":" + set.id.toStdString()
                             + " names no instance of " + std::to_string(o.instances));
}

void run_silence(juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay(sample_rate, block_size);
    // The block has as many channels as the larger of inputs and outputs, and at least one. It is
    // cleared before every call because processBlock writes its output in place.
    juce::AudioBuffer<float> block(
        juce::jmax(1, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), block_size);
    juce::MidiBuffer midi;
    for (int i = 0; i < silent_blocks; ++i)
    {
        block.clear();
        plugin.processBlock(block, midi);
    }
}
} // namespace

Editor_Options parse_editor_options(const juce::StringArray& args)
{
    // Options start after the command and the bundle. --out and --hover are matched only for shot,
    // so edit reports them as unknown. A repeated scalar option or --link replaces the earlier
    // value, while each --set adds one more assignment.
    const bool is_shot = args[0] == "shot";
    Editor_Options o;
    for (int i = 2; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const auto value = [&] { return option_value(args, i); };
        if (a == "--instances") o.instances = count_from(value(), a);
        else if (a == "--show") o.show = count_from(value(), a);
        else if (a == "--scale") o.scale = value().getDoubleValue();
        else if (a == "--set") o.sets.push_back(parse_set(value()));
        else if (a == "--link") o.links = parse_link_list(value());
        else if (is_shot && a == "--out") o.out = juce::File::getCurrentWorkingDirectory().getChildFile(value());
        else if (is_shot && a == "--hover") o.hover = parse_point(value());
        else throw Host_Error("unknown option: " + a.toStdString());
    }
    check(o, is_shot);
    return o;
}

Editor_Session::Editor_Session(const juce::File& bundle, const Editor_Options& options)
{
    for (int i = 0; i < options.instances; ++i)
        hosts.push_back(std::make_unique<Plugin_Host>(bundle, sample_rate, block_size));
    // The assignments are applied in command-line order, so a later one on the same instance and
    // ID wins. All of them happen before any audio is processed.
    for (const auto& set : options.sets)
        for (int i = 0; i < options.instances; ++i)
            if (!set.instance || *set.instance == i)
                hosts[static_cast<size_t>(i)]->set_from_text(set.id, set.text);
    // Every instance is processed, not only the one shown, and this comes after the sets so the
    // readings reflect them.
    for (auto& host : hosts)
        run_silence(host->plugin());
    Plugin_Host::pump_messages();

    // check has already bounded options.show by the number of instances.
    auto& plugin = hosts[static_cast<size_t>(options.show)]->plugin();
    editor.reset(plugin.createEditorIfNeeded());
    if (editor == nullptr)
        throw Host_Error("the plug-in has no editor");
    shown = std::make_unique<Editor_Window>(*editor);
    shown->move_pointer_away();
    // The link acts on the open editor, so it comes once the editor is on the screen.
    if (options.links)
        link_tracks(plugin, *options.links);
    // The width is derived from the design canvas: a scale of 2 asks for roundToInt(2199 × 2) =
    // 4398 editor pixels.
    if (options.scale)
        shown->resize_to_width(juce::roundToInt(design_width * *options.scale));
}

// The window lets go of the editor, the editor goes before its instance, and the instances
// go last to first.
Editor_Session::~Editor_Session()
{
    shown.reset();
    editor.reset();
    while (!hosts.empty())
    {
        // Each instance's releaseResources call pairs with the prepareToPlay in run_silence and
        // comes before its host is destroyed.
        hosts.back()->plugin().releaseResources();
        hosts.pop_back();
    }
}
