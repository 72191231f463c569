// ardentis-host: a command-line VST3 host for the plug-in.
//   ardentis-host info PLUGIN.vst3
//   ardentis-host params PLUGIN.vst3
//   ardentis-host render PLUGIN.vst3 (--in IN.wav | --demo SECONDS) --out OUT.wav [--rate HZ] [--block N]
//                 [--sidechain SC.wav] [--set ID=TEXT ...] [--load-state FILE] [--save-state FILE] [--save-input FILE]
//                 [--at SECONDS ID=TEXT ...] [--ramp SECONDS_FROM SECONDS_TO ID=TEXT_FROM..TEXT_TO ...]
//                 [--print ID ...] [--print-every SECONDS ID ...]
//   ardentis-host shot PLUGIN.vst3 --out FILE.png [EDITOR_OPTIONS] [--hover X,Y]
//   ardentis-host edit PLUGIN.vst3 [EDITOR_OPTIONS]
//     EDITOR_OPTIONS: [--instances N] [--show K] [--scale S] [--set [K:]ID=TEXT ...] [--link LIST]
//     edit reads commands on standard input: get ID, text ID, quit.

#include "Demo_Signal.h"
#include "Editor_Commands.h"
#include "Plugin_Host.h"
#include "Render_Plan.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <chrono>
#include <iostream>
#include <vector>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;
using Set = juce::AudioChannelSet;

// Printed after a missing or unknown command, appended to the error text.
const char* const usage =
    "usage: ardentis-host info PLUGIN.vst3\n"
    "       ardentis-host params PLUGIN.vst3\n"
    "       ardentis-host render PLUGIN.vst3 (--in IN.wav | --demo SECONDS) --out OUT.wav [--rate HZ] [--block N]\n"
    "                     [--sidechain SC.wav] [--set ID=TEXT ...] [--load-state FILE] [--save-state FILE]\n"
    "                     [--save-input FILE] [--at SECONDS ID=TEXT ...]\n"
    "                     [--ramp SECONDS_FROM SECONDS_TO ID=TEXT_FROM..TEXT_TO ...] [--print ID ...]\n"
    "                     [--print-every SECONDS ID ...]\n"
    "       ardentis-host shot PLUGIN.vst3 --out FILE.png [EDITOR_OPTIONS] [--hover X,Y]\n"
    "       ardentis-host edit PLUGIN.vst3 [EDITOR_OPTIONS]\n"
    "EDITOR_OPTIONS: [--instances N] [--show K] [--scale S] [--set [K:]ID=TEXT ...] [--link LIST]\n"
    "  N instances in one process (default 1), the editor of instance K (default 0) at the screen's\n"
    "  origin, S editor pixels per design unit, --set on instance K or on all, LIST registry indices\n"
    "  linked to the shown track (e.g. 1,2i; i for inverted). --hover X,Y rests the pointer on an\n"
    "  editor pixel. edit prints \"ready X Y W H\" and answers on standard input:\n"
    "  get ID (normalised value of each instance), text ID (tab-separated texts), quit.\n";

// The main bus is the first input, the sidechain the second input, and the main bus again the
// output; index 0 of each list is the main bus.
Layout layout_of(const Set& main, const Set& sidechain)
{
    Layout layout;
    layout.inputBuses.add(main);
    layout.inputBuses.add(sidechain);
    layout.outputBuses.add(main);
    return layout;
}

void print_info(Plugin_Host& host)
{
    auto& plugin = host.plugin();
    const auto& desc = host.description();
    std::cout << "name: " << desc.name << "\nvendor: " << desc.manufacturerName << "\ncategory: " << desc.category
              << "\n";

    // Built from the mono layout, with only the output switched to stereo.
    Layout mono_to_stereo = layout_of(Set::mono(), Set::stereo());
    mono_to_stereo.outputBuses.getReference(0) = Set::stereo();
    const std::pair<const char*, Layout> mains[] = {
        {"mono", layout_of(Set::mono(), Set::stereo())},
        {"stereo", layout_of(Set::stereo(), Set::stereo())},
        {"mono in/stereo out", mono_to_stereo},
        {"5.1", layout_of(Set::create5point1(), Set::stereo())},
    };
    juce::StringArray accepted, refused, sidechains;
    // Each main layout is tried with a stereo sidechain, and each sidechain layout below is tried
    // with stereo mains.
    for (const auto& [name, layout] : mains)
        (plugin.checkBusesLayoutSupported(layout) ? accepted : refused).add(name);
    const std::pair<const char*, Set> sides[] = {
        {"disabled", Set::disabled()}, {"mono", Set::mono()}, {"stereo", Set::stereo()}};
    for (const auto& [name, set] : sides)
        if (plugin.checkBusesLayoutSupported(layout_of(Set::stereo(), set)))
            sidechains.add(name);

    // Layouts are asked while inactive; only then does the plug-in itself answer.
    plugin.prepareToPlay(48000.0, 512);
    // Latency is read only after prepareToPlay and a message pump, because a plug-in may report it
    // through a posted message.
    Plugin_Host::pump_messages();
    std::cout << "main layouts accepted: " << accepted.joinIntoString(", ") << "\n"
              << "main layouts refused: " << refused.joinIntoString(", ") << "\n"
              << "sidechain layouts: " << sidechains.joinIntoString(", ") << "\n"
              << "latency: " << plugin.getLatencySamples() << "\n"
              << "parameters: " << plugin.getParameters().size() << "\n";
    // Undoes the prepare, so the instance is left inactive before it is destroyed.
    plugin.releaseResources();
}

void print_params(Plugin_Host& host)
{
    const auto& parameters = host.plugin().getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& p = *parameters[i];
        // Prints one tab-separated line per parameter: index, ID from id_of, name cut to 1024
        // characters, current value text and kind.
        std::cout << i << '\t' << host.id_of(p) << '\t' << p.getName(1024) << '\t' << p.getCurrentValueAsText() << '\t'
                  << host.kind_of(p) << '\n';
    }
}

// Throws for a missing, empty or unreadable file, so callers always get at least one channel and
// one sample.
juce::AudioBuffer<float> read_wav(const juce::File& file, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    if (!file.existsAsFile())
        throw Host_Error("file not found: " + file.getFullPathName().toStdString());
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
        throw Host_Error("unreadable audio file: " + file.getFullPathName().toStdString());
    // At most two channels are kept; a file with more channels is read as its first two.
    juce::AudioBuffer<float> audio(static_cast<int>(juce::jmin(2u, reader->numChannels)),
                                   static_cast<int>(reader->lengthInSamples));
    // For a mono file only the left flag is set, so its single channel lands in channel 0.
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, audio.getNumChannels() > 1);
    // The file's rate is handed back so the caller can adopt it when --rate was not given.
    rate = reader->sampleRate;
    return audio;
}

// Writes through a temporary file, so a failed write leaves no partial output behind.
void write_wav(const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    juce::TemporaryFile temp(file);
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream = temp.getFile().createOutputStream();
        if (stream == nullptr)
            throw Host_Error("cannot write " + file.getFullPathName().toStdString());
        // Writes 32-bit samples with no metadata. The writer takes ownership of the stream only
        // once it is created, which is why the stream is released just after the null check.
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), rate, static_cast<unsigned>(audio.getNumChannels()), 32, {}, 0));
        if (writer == nullptr)
            throw Host_Error("cannot write " + file.getFullPathName().toStdString());
        stream.release();
        if (!writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()))
            throw Host_Error("cannot write " + file.getFullPathName().toStdString());
    }
    // The scope above destroys the writer first, which flushes the temporary file before it
    // replaces the target.
    if (!temp.overwriteTargetFileWithTemporary())
        throw Host_Error("cannot write " + file.getFullPathName().toStdString());
}

void write_file(const juce::File& file, const juce::MemoryBlock& data)
{
    juce::TemporaryFile temp(file);
    // The same temporary-file swap as write_wav, used for raw bytes such as saved state.
    if (!temp.getFile().replaceWithData(data.getData(), data.getSize()) || !temp.overwriteTargetFileWithTemporary())
        throw Host_Error("cannot write " + file.getFullPathName().toStdString());
}

// rate and block start at their defaults. parse_render resets rate to 0 when --rate is absent,
// which means "decide from the input".
struct Render_Options
{
    juce::String in, out, sidechain, load_state, save_state, save_input;
    double demo_seconds = 0.0;
    double rate = 48000.0;
    int block = 512;
    std::vector<std::pair<juce::String, juce::String>> sets;
    Render_Requests requests;
};

Render_Options parse_render(const juce::StringArray& args)
{
    Render_Options o;
    bool rate_given = false;
    // args[0] is the command and args[1] the bundle, so options start at index 2.
    for (int i = 2; i < args.size(); ++i)
    {
        const auto& a = args[i];
        // Each call consumes the next word and moves i onto it, so the three calls for --ramp read
        // three words in order.
        const auto value = [&] { return option_value(args, i); };
        // A non-numeric --demo value reads as 0 and is rejected by the source check below.
        if (a == "--in") o.in = value();
        else if (a == "--demo") o.demo_seconds = value().getDoubleValue();
        else if (a == "--out") o.out = value();
        else if (a == "--rate") { o.rate = value().getDoubleValue(); rate_given = true; }
        else if (a == "--block") o.block = value().getIntValue();
        else if (a == "--sidechain") o.sidechain = value();
        else if (a == "--load-state") o.load_state = value();
        else if (a == "--save-state") o.save_state = value();
        else if (a == "--save-input") o.save_input = value();
        else if (a == "--set")
        {
            const auto assignment = value();
            if (!assignment.contains("="))
                throw Host_Error("--set wants ID=TEXT, got: " + assignment.toStdString());
            o.sets.emplace_back(assignment.upToFirstOccurrenceOf("=", false, false),
                                assignment.fromFirstOccurrenceOf("=", false, false));
        }
        else if (a == "--at")
        {
            const auto time = value();
            o.requests.automation.push_back(parse_at(time, value()));
        }
        else if (a == "--ramp")
        {
            const auto from = value();
            const auto to = value();
            o.requests.automation.push_back(parse_ramp(from, to, value()));
        }
        else if (a == "--print") o.requests.prints.add(value());
        else if (a == "--print-every")
        {
            const auto interval = value();
            o.requests.polls.push_back(parse_poll(interval, value()));
        }
        else throw Host_Error("unknown option: " + a.toStdString());
    }
    if (o.out.isEmpty()) throw Host_Error("render needs --out OUT.wav");
    // Exactly one source is allowed. Giving both, or neither, is rejected; a --demo of 0 or less
    // counts as none.
    if (o.in.isEmpty() == (o.demo_seconds <= 0.0)) throw Host_Error("render needs either --in IN.wav or --demo SECONDS");
    if (o.block <= 0) throw Host_Error("--block must be positive");
    if (o.rate <= 0.0) throw Host_Error("--rate must be positive");
    // The positivity check above runs on the default when --rate is absent, so a 0 here can only
    // mean "not given".
    if (!rate_given) o.rate = 0.0; // take the input file's rate, or 48000 for the demo
    return o;
}

// Relative paths resolve against the working directory; absolute paths stand as given.
juce::File path(const juce::String& p) { return juce::File::getCurrentWorkingDirectory().getChildFile(p); }

struct Render_Input
{
    juce::AudioBuffer<float> main, sidechain;
    double rate = 48000.0;

    // Any channel count other than one is taken as stereo. With no --sidechain the buffer has no
    // channels, so the sidechain bus is declared stereo and run_blocks leaves it silent.
    Set main_set() const { return main.getNumChannels() == 1 ? Set::mono() : Set::stereo(); }
    Set sidechain_set() const { return sidechain.getNumChannels() == 1 ? Set::mono() : Set::stereo(); }
};

Render_Input read_input(const Render_Options& o)
{
    Render_Input input;
    // An explicit --rate wins, even over the file's own rate. With --demo and no --rate, the
    // signal is made at 48000.
    input.rate = o.rate > 0.0 ? o.rate : 48000.0;
    if (o.in.isNotEmpty())
    {
        double file_rate = 0.0;
        input.main = read_wav(path(o.in), file_rate);
        if (o.rate <= 0.0) input.rate = file_rate;
    }
    else
        input.main = make_demo_signal(o.demo_seconds, input.rate);

    if (o.sidechain.isNotEmpty())
    {
        double sc_rate = 0.0;
        input.sidechain = read_wav(path(o.sidechain), sc_rate);
    }
    return input;
}

// Layout, saved state and --set values, all before the plug-in is prepared.
void set_up(Plugin_Host& host, const Render_Input& input, const Render_Options& o)
{
    auto& plugin = host.plugin();
    // The layout follows the input's channel counts and must be set while the plug-in is still
    // unprepared.
    if (!plugin.setBusesLayout(layout_of(input.main_set(), input.sidechain_set())))
        throw Host_Error("the plug-in refused the " + input.main_set().getDescription().toStdString() + " layout");

    if (o.load_state.isNotEmpty())
    {
        juce::MemoryBlock state;
        if (!path(o.load_state).loadFileAsData(state))
            throw Host_Error("cannot read state file: " + o.load_state.toStdString());
        // State loads before the --set values, so a --set overrides whatever the state file held
        // for that parameter.
        plugin.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    }
    // Applied in command-line order, so a later --set of the same ID wins.
    for (const auto& [id, text] : o.sets)
        host.set_from_text(id, text);
}

// Decimals of the times --print-every shows.
constexpr int time_decimals = 6;

// The printed time is the block's start, not the interval multiple that made the poll due. With
// 512-sample blocks at 48000 Hz, a 0.1 s poll first prints 0.106667, because block 10 starts at
// sample 5120.
void print_polls(const Render_Plan& plan, const Block_Grid& grid, int block)
{
    for (const auto& poll : plan.polls)
        if (poll.due(grid, block))
            std::cout << juce::String(grid.start_seconds(block), time_decimals) << '\t' << poll.watched.reading() << '\n';
}

// Block by block on this (the message) thread; parameters are polled once each block is processed.
juce::AudioBuffer<float> run_blocks(juce::AudioPluginInstance& plugin, const Render_Input& input, const Block_Grid& grid,
                                    const Render_Plan& plan)
{
    // Counts every input channel, sidechain included; the main channels come first in the block
    // buffer.
    const int channels = plugin.getTotalNumInputChannels();
    const int main_channels = input.main_set().size();
    const auto& sidechain = input.sidechain;
    juce::AudioBuffer<float> output(main_channels, grid.length);
    // processBlock works in place, so the buffer holds whichever of the input and output channel
    // counts is larger.
    juce::AudioBuffer<float> block(juce::jmax(channels, plugin.getTotalNumOutputChannels()), grid.block_size);
    juce::MidiBuffer midi;
    Automation_Player automation(plan.changes);

    for (int b = 0; b < grid.count(); ++b)
    {
        const int pos = grid.start(b);
        // Only the last block can be short: 1000 samples in 512-sample blocks gives 512, then 488.
        const int n = juce::jmin(grid.block_size, grid.length - pos);
        // Shrinking for the last block keeps the existing allocation. The clear then zeroes the
        // channels no input fills, such as extra outputs or an absent sidechain.
        block.setSize(block.getNumChannels(), n, false, false, true);
        block.clear();
        for (int c = 0; c < main_channels; ++c)
            block.copyFrom(c, 0, input.main, c, pos, n);
        // Sidechain channels follow the main ones while the buffer has room. A sidechain shorter
        // than the input copies only what it has, leaving the rest of the render's sidechain
        // silent.
        for (int c = 0; c < input.sidechain_set().size() && c + main_channels < channels; ++c)
            if (pos < sidechain.getNumSamples())
                block.copyFrom(main_channels + c, 0, sidechain, juce::jmin(c, sidechain.getNumChannels() - 1), pos,
                               juce::jmin(n, sidechain.getNumSamples() - pos));
        // This must come before processBlock: a change for block b set afterwards would reach the
        // plug-in a block late.
        automation.apply(b);
        plugin.processBlock(block, midi);
        // Polls are read after processing, so they show values the block just produced, such as a
        // meter's.
        print_polls(plan, grid, b);
        // Only the main bus's channels are copied out; the sidechain part of the buffer is
        // discarded.
        for (int c = 0; c < main_channels; ++c)
            output.copyFrom(c, pos, block, c, 0, n);
    }
    return output;
}

void write_outputs(juce::AudioPluginInstance& plugin, const Render_Options& o, const Render_Input& input,
                   const juce::AudioBuffer<float>& output)
{
    // Runs after the whole render, so a saved state holds the values the automation left.
    write_wav(path(o.out), output, input.rate);
    if (o.save_input.isNotEmpty())
        write_wav(path(o.save_input), input.main, input.rate);
    if (o.save_state.isNotEmpty())
    {
        juce::MemoryBlock state;
        plugin.getStateInformation(state);
        write_file(path(o.save_state), state);
    }
}

int render(const juce::File& bundle, const Render_Options& o)
{
    // The input is read first so the plug-in can be loaded at the input's rate.
    const auto input = read_input(o);
    Plugin_Host host(bundle, input.rate, o.block);
    auto& plugin = host.plugin();
    set_up(host, input, o);
    const Block_Grid grid{input.rate, o.block, input.main.getNumSamples()};
    const auto plan = make_render_plan(host, grid, o.requests);

    plugin.prepareToPlay(input.rate, o.block);
    Plugin_Host::pump_messages();

    // Only run_blocks is timed; loading, preparing and writing are left out.
    const auto start = std::chrono::steady_clock::now();
    const auto output = run_blocks(plugin, input, grid, plan);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Plugin_Host::pump_messages(); // what the plug-in posted to the host arrives before the read
    for (const auto& watched : plan.prints)
        std::cout << watched.reading() << '\n';
    plugin.releaseResources();
    Plugin_Host::pump_messages();

    write_outputs(plugin, o, input, output);

    // Real-time factor: 10 s of audio rendered in 2 s prints 5.0x, and a measured time of zero
    // prints 0.0.
    const double audio_seconds = grid.length / input.rate;
    std::cout << "rendered " << grid.length << " samples in " << grid.count()
              << " blocks, latency: " << plugin.getLatencySamples() << ", " << juce::String(seconds, 3) << " s, "
              << juce::String(seconds > 0.0 ? audio_seconds / seconds : 0.0, 1) << "x real time -> "
              << path(o.out).getFullPathName() << "\n";
    return 0;
}

// Swallows every X error so the process keeps running.
int x_error_handler(Display*, XErrorEvent*) { return 0; }

int run(const juce::StringArray& args)
{
    // Fewer than two words means there is no command or no bundle.
    if (args.size() < 2)
        throw Host_Error(std::string("missing command\n") + usage);
    const auto command = args[0];
    // The bundle path is resolved before the command is known, so every command takes it as its
    // second word.
    const auto bundle = path(args[1]);
    if (command == "info")
    {
        Plugin_Host host(bundle, 48000.0, 512);
        print_info(host);
        return 0;
    }
    if (command == "params")
    {
        Plugin_Host host(bundle, 48000.0, 512);
        print_params(host);
        return 0;
    }
    if (command == "render")
        return render(bundle, parse_render(args));
    if (command == "shot")
        return shot(bundle, parse_editor_options(args));
    if (command == "edit")
        return edit(bundle, parse_editor_options(args));
    throw Host_Error("unknown command: " + command.toStdString() + "\n" + usage);
}
} // namespace

int main(int argc, char* argv[])
{
    // Under Xvfb an X error from the plug-in's window code would otherwise end the process.
    XInitThreads();
    XSetErrorHandler(x_error_handler);
    // Sets up JUCE's message manager, which plug-in loading and pump_messages need, for the
    // lifetime of main.
    juce::ScopedJuceInitialiser_GUI juce_init;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::CharPointer_UTF8(argv[i]));
    try
    {
        return run(args);
    }
    catch (const Host_Error& e)
    {
        std::cerr << "ardentis-host: " << e.what() << "\n";
        // Only Host_Error becomes the one-line message with exit status 1.
        return 1;
    }
}
