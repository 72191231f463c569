#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// A program the test talks to line by line through its standard input and output, which
// juce::ChildProcess cannot do (it has no standard input). Its standard error is the test's.
class Host_Child
{
public:
    explicit Host_Child(const juce::StringArray& command)
    {
        // A child that dies early must fail the test, not kill it with SIGPIPE on the next send.
        std::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0)
            return;
        if (pipe2(out, O_CLOEXEC) != 0)
        {
            close_both(in);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);

        std::vector<std::string> words;
        for (const auto& word : command)
            words.push_back(word.toStdString());
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);

        close(in[0]);
        close(out[1]);
        to_child = in[1];
        from_child = out[0];
    }

    ~Host_Child() { finish(2000); }

    Host_Child(const Host_Child&) = delete;
    Host_Child& operator=(const Host_Child&) = delete;

    bool started() const { return pid > 0; }

    bool send(const juce::String& line)
    {
        const auto text = (line + "\n").toStdString();
        return to_child >= 0 && write(to_child, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    // The next line it prints; nothing when none comes within the time or its output has ended.
    std::optional<juce::String> read_line(int timeout_ms = 10000)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeout_ms);
        for (;;)
        {
            if (const auto end = pending.find('\n'); end != std::string::npos)
            {
                juce::String line(juce::CharPointer_UTF8(pending.substr(0, end).c_str()));
                pending.erase(0, end + 1);
                return line;
            }
            const auto now = juce::Time::getMillisecondCounter();
            pollfd output{from_child, POLLIN, 0};
            if (from_child < 0 || now >= deadline || poll(&output, 1, static_cast<int>(deadline - now)) <= 0)
                return std::nullopt;
            char buffer[4096];
            const auto n = read(from_child, buffer, sizeof buffer);
            if (n <= 0)
                return std::nullopt;
            pending.append(buffer, static_cast<size_t>(n));
        }
    }

    // Ends its input and waits for it to exit; its exit code, or -1 when it had to be killed.
    int finish(int timeout_ms = 10000)
    {
        close_fd(to_child);
        int status = 0;
        for (int waited = 0; pid > 0; waited += poll_ms)
        {
            if (waitpid(pid, &status, WNOHANG) == pid)
            {
                pid = -1;
                close_fd(from_child);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (waited >= timeout_ms)
            {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                pid = -1;
            }
            else
                usleep(poll_ms * 1000);
        }
        close_fd(from_child);
        return -1;
    }

private:
    static constexpr int poll_ms = 20;

    static void close_fd(int& fd)
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    static void close_both(int (&fds)[2])
    {
        close(fds[0]);
        close(fds[1]);
    }

    pid_t pid = -1;
    int to_child = -1, from_child = -1;
    std::string pending;
};
