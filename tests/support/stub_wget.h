// A stand-in for wget, first on PATH while it lives: it records every argument vector it is
// started with and answers the PID list and status requests from files the test writes, or
// never answers, or never ends its answer.
#pragma once
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

#include "tests/support/test_root.h"

class StubWget {
public:
    explicit StubWget(const TestRoot& root) : dir_(root.path() + "/stub-bin")
    {
        mkdir(dir_.c_str(), 0755);
        Write("wget",
              "#!/bin/sh\n"
              "dir=$(dirname \"$0\")\n"
              "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo ---; } >> \"$dir/calls\"\n"
              "case \"$2\" in\n"
              "  *getallpids) page=pids;;\n"
              "  */cgi-bin/status) page=status;;\n"
              "  *) page=other;;\n"
              "esac\n"
              "echo $$ > \"$dir/$page.pid\"\n"
              "[ -f \"$dir/$page.hang\" ] && exec sleep 600\n"
              "[ -f \"$dir/$page.endless\" ] && exec yes \"$(cat \"$dir/$page.endless\")\"\n"
              "[ -f \"$dir/$page\" ] && cat \"$dir/$page\"\n"
              "exit 0\n");
        chmod((dir_ + "/wget").c_str(), 0755);
        previousPath_ = getenv("PATH") != nullptr ? getenv("PATH") : "";
        setenv("PATH", (dir_ + ":" + previousPath_).c_str(), 1);
    }
    ~StubWget() { setenv("PATH", previousPath_.c_str(), 1); }
    StubWget(const StubWget&) = delete;
    StubWget& operator=(const StubWget&) = delete;

    void SetPidList(const std::string& text) const { Write("pids", text); }
    void SetStatusPage(const std::string& text) const { Write("status", text); }
    // A request of this kind ("pids", "status", "other") that never answers, or whose answer
    // repeats the line without end; each stand-in wget keeps its PID to the end.
    void Hang(const char* page) const { Write((std::string(page) + ".hang").c_str(), ""); }
    void Endless(const char* page, const std::string& line) const
    {
        Write((std::string(page) + ".endless").c_str(), line);
    }
    // The PID of the last stand-in wget started for the kind of request, -1 before any.
    pid_t LastPid(const char* page) const
    {
        const std::string text = ReadWholeFile(dir_ + "/" + page + ".pid");
        return text.empty() ? -1 : pid_t(std::stol(text));
    }

    // Every argument vector so far, without the program name.
    std::vector<std::vector<std::string>> Calls() const
    {
        std::vector<std::vector<std::string>> calls(1);
        const std::string log = ReadWholeFile(dir_ + "/calls");
        size_t start = 0;
        for (size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string arg = log.substr(start, end - start);
            if (arg == "---")
                calls.emplace_back();
            else
                calls.back().push_back(arg);
        }
        calls.pop_back();
        return calls;
    }

private:
    void Write(const char* name, const std::string& content) const
    {
        FILE* file = fopen((dir_ + "/" + name).c_str(), "wb");
        fwrite(content.data(), 1, content.size(), file);
        fclose(file);
    }

    std::string dir_;
    std::string previousPath_;
};
