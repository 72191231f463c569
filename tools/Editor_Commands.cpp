#include "Editor_Commands.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>
#include <vector>

namespace
{
// How long the editor runs before its picture is taken: its tick animates meters and hints in.
constexpr int settle_ms = 800;
// The message-loop slice between two looks at standard input.
constexpr int input_poll_ms = 10;

void write_png(const juce::File& file, const juce::Image& image)
{
    juce::TemporaryFile temp(file);
    {
        auto stream = temp.getFile().createOutputStream();
        juce::PNGImageFormat png;
        if (stream == nullptr || !png.writeImageToStream(image, *stream))
            throw Host_Error("cannot write " + file.getFullPathName().toStdString());
    }
    if (!temp.overwriteTargetFileWithTemporary())
        throw Host_Error("cannot write " + file.getFullPathName().toStdString());
}

// Standard input in whole lines, read only when there is something to read, so the message loop
// (and with it the editor) never waits on it.
class Line_Reader
{
public:
    // Appends the lines complete so far; false once the input has ended and every line is out.
    bool read(std::vector<std::string>& lines)
    {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        while (!ended && poll(&input, 1, 0) > 0)
        {
            char buffer[4096];
            const auto n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ended = true;
            else
                pending.append(buffer, static_cast<size_t>(n));
        }
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n'))
        {
            lines.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
        if (ended && !pending.empty())
        {
            lines.push_back(pending);
            pending.clear();
        }
        return !ended;
    }

private:
    std::string pending;
    bool ended = false;
};

juce::String readings(const Editor_Session& session, const juce::String& id, bool as_text)
{
    juce::String line = id;
    for (const auto& host : session.instances())
    {
        auto& p = host->parameter(id);
        line << (as_text ? "\t" + p.getCurrentValueAsText()
                         : juce::String::formatted(" %.6f", static_cast<double>(p.getValue())));
    }
    return line;
}

// The answer to one command line: "get ID" or "text ID".
juce::String answer(const Editor_Session& session, const juce::String& line)
{
    const auto command = line.upToFirstOccurrenceOf(" ", false, false);
    const auto id = line.fromFirstOccurrenceOf(" ", false, false).trim();
    try
    {
        if ((command == "get" || command == "text") && id.isNotEmpty())
            return readings(session, id, command == "text");
        return "error: unknown command: " + line;
    }
    catch (const Host_Error& e)
    {
        return juce::String("error: ") + e.what();
    }
}
} // namespace

int shot(const juce::File& bundle, const Editor_Options& options)
{
    Editor_Session session(bundle, options);
    if (options.hover)
        session.window().move_pointer_to(*options.hover);
    Plugin_Host::pump_messages(settle_ms);
    const auto image = session.window().capture();
    write_png(options.out, image);
    std::cout << "shot " << image.getWidth() << ' ' << image.getHeight() << std::endl;
    return 0;
}

int edit(const juce::File& bundle, const Editor_Options& options)
{
    Editor_Session session(bundle, options);
    const auto bounds = session.window().screen_bounds();
    std::cout << "ready " << bounds.getX() << ' ' << bounds.getY() << ' ' << bounds.getWidth() << ' '
              << bounds.getHeight() << std::endl;

    Line_Reader input;
    for (bool open = true; open;)
    {
        Plugin_Host::pump_messages(input_poll_ms);
        std::vector<std::string> lines;
        open = input.read(lines);
        for (const auto& raw : lines)
        {
            const auto line = juce::String(juce::CharPointer_UTF8(raw.c_str())).trim();
            if (line == "quit")
                return 0;
            if (line.isNotEmpty())
                std::cout << answer(session, line) << std::endl;
        }
    }
    return 0;
}
