#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The real program started with the given arguments as a child process in a
// given working directory, with its standard output and error captured in
// files there. inChild, when given, runs in the child just before the program
// starts (to set limits).
class ProgramRun {
public:
    ProgramRun(const std::filesystem::path& directory, const std::map<std::string, std::string>& environment,
               const std::vector<std::string>& arguments = {}, const std::function<void()>& inChild = {})
        : outPath(directory / "stdout.txt"), errPath(directory / "stderr.txt")
    {
        // An earlier run's output must not be read as this one's.
        std::filesystem::remove(outPath);
        std::filesystem::remove(errPath);
        std::vector<char*> argv{const_cast<char*>(GLIDERBEAT_BINARY)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            if (chdir(directory.c_str()) != 0)
                _exit(126);
            redirect(outPath, STDOUT_FILENO);
            redirect(errPath, STDERR_FILENO);
            for (const auto& [name, value] : environment)
                setenv(name.c_str(), value.c_str(), 1);
            // The program releases nothing on purpose: its long-lived objects
            // last until the process ends.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            if (inChild)
                inChild();
            if (launcher().empty()) {
                execv(GLIDERBEAT_BINARY, argv.data());
            } else {
                // The shell hands the program and its arguments on as "$0" "$@".
                const std::string command = "exec " + launcher() + " \"$0\" \"$@\"";
                std::vector<char*> shell{const_cast<char*>("sh"), const_cast<char*>("-c"),
                                         const_cast<char*>(command.c_str())};
                shell.insert(shell.end(), argv.begin(), argv.end());
                execv("/bin/sh", shell.data());
            }
            _exit(127);
        }
    }

    ~ProgramRun()
    {
        if (pid > 0 && !finished) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    std::string out() const { return read(outPath); }
    std::string err() const { return read(errPath); }
    std::vector<std::string> outLines() const { return lines(out()); }

    // Waits until standard output holds line; false on timeout or exit.
    bool waitForLine(const std::string& line, std::chrono::seconds timeout = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const auto& seen : outLines())
                if (seen == line)
                    return true;
            if (exited())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Waits for the process to end; the raw wait status, or -1 on timeout.
    int wait(std::chrono::seconds timeout = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (exited())
                return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    void signal(int number) { kill(pid, number); }

    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> result;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);)
            result.push_back(line);
        return result;
    }

    // What a program of this build is started through: an emulator when the
    // build is for another processor, else nothing.
    static std::string launcher() { return GLIDERBEAT_LAUNCHER; }

    pid_t pid = -1;

private:
    static void redirect(const std::filesystem::path& path, int fd)
    {
        int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(file, fd);
        close(file);
    }

    static std::string read(const std::filesystem::path& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    bool exited()
    {
        if (finished)
            return true;
        if (waitpid(pid, &status, WNOHANG) == pid)
            finished = true;
        return finished;
    }

    std::filesystem::path outPath;
    std::filesystem::path errPath;
    bool finished = false;
    int status = 0;
};
