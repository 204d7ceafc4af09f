// The live page /box/ in headless Chromium, driven over the DevTools protocol on a pipe:
// the screen picture and the clock load and a click on a zap button zaps the receiver.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "box/tests/running_box.h"

namespace {

using Deadline = std::chrono::steady_clock::time_point;

// This is a deadline ms milliseconds from now on the steady clock.
Deadline In(int ms)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

// A headless browser whose DevTools endpoint is the pipe pair on its fds 3 (in) and 4 (out);
// messages are JSON texts ended by a NUL byte.
class HeadlessBrowser {
public:
    // If a pipe cannot be made, pid_ stays -1: every Call then fails its write and returns "", and
    // the destructor does nothing.
    explicit HeadlessBrowser(const std::string& profile, const std::string& logPath)
    {
        int commands[2], replies[2];
        if (pipe(commands) != 0 || pipe(replies) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            // The browser's stdout and stderr go to the log file, which the test prints when the
            // target cannot be created.
            const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(log, 1);
            dup2(log, 2);
            dup2(commands[0], 3);
            dup2(replies[1], 4);
            // Closing everything above fd 4 drops the child's own copies of the pipe ends, so the
            // pipes see end-of-file once the intended ends close.
            for (int fd = 5; fd < 1024; fd++)
                close(fd);
            const std::string dataDir = "--user-data-dir=" + profile;
            execlp("chromium", "chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                   "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--disable-dev-shm-usage", dataDir.c_str(), "--remote-debugging-pipe", "about:blank",
                   static_cast<char*>(nullptr));
            // If exec fails, the child exits with 127, and the parent's Calls run to their
            // deadlines with "".
            _exit(127);
        }
        // The parent closes the ends the browser uses and keeps the write end of the commands pipe
        // and the read end of the replies pipe.
        close(commands[0]);
        close(replies[1]);
        toBrowser_ = commands[1];
        fromBrowser_ = replies[0];
        // Non-blocking reads let Next treat EAGAIN after a spurious poll wake-up as "try again".
        fcntl(fromBrowser_, F_SETFL, O_NONBLOCK);
    }
    ~HeadlessBrowser()
    {
        if (pid_ > 0) {
            // Browser.close gets up to 5 s before the pipes close and the process is stopped.
            Call("Browser.close", "{}", "", In(5000));
            close(toBrowser_);
            close(fromBrowser_);
            StopProcess(pid_);
        }
    }

    // Sends a command and returns its reply message, or "" at the deadline.
    std::string Call(const std::string& method, const std::string& params, const std::string& session,
                     Deadline deadline)
    {
        // Ids count up from 1. Replies are matched by "\"id\":N," and the comma keeps id 1 from
        // matching id 12. Events and other replies read meanwhile are discarded.
        const int id = nextId_++;
        std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params;
        if (!session.empty())
            message += ",\"sessionId\":\"" + session + "\"";
        message += "}";
        // The NUL byte ends the message on the pipe.
        message.push_back('\0');
        // A short or failed write returns "" at once.
        if (write(toBrowser_, message.data(), message.size()) != ssize_t(message.size()))
            return "";
        const std::string tag = "\"id\":" + std::to_string(id) + ",";
        while (true) {
            std::string reply = Next(deadline);
            if (reply.empty() || reply.find(tag) != std::string::npos)
                return reply;
        }
    }

private:
    std::string Next(Deadline deadline)
    {
        while (true) {
            // Any whole message already buffered is returned first, and the bytes after its NUL
            // stay for the next call.
            const size_t end = buffer_.find('\0');
            if (end != std::string::npos) {
                std::string message = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return message;
            }
            // The time left is recomputed on every turn, so a poll timeout or interruption ends in
            // the deadline check.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            if (left <= 0)
                return "";
            pollfd p = {fromBrowser_, POLLIN, 0};
            if (poll(&p, 1, int(left)) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = read(fromBrowser_, chunk, sizeof chunk);
            // A read of 0 means the browser closed its end, and Next returns "".
            if (n <= 0 && errno != EAGAIN)
                return "";
            if (n > 0)
                buffer_.append(chunk, size_t(n));
        }
    }

    pid_t pid_ = -1;
    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    int nextId_ = 1;
    std::string buffer_;
};

// The text of "key":"text" in a JSON message.
std::string StringField(const std::string& json, const std::string& key)
{
    // The first occurrence of the key anywhere in the text is used, and nothing is unescaped. The
    // value ends at the next quote, and a missing key gives "".
    const std::string tag = "\"" + key + "\":\"";
    const size_t at = json.find(tag);
    if (at == std::string::npos)
        return "";
    const size_t start = at + tag.size();
    return json.substr(start, json.find('"', start) - start);
}

bool HaveChromium()
{
    // The shell looks chromium up on PATH.
    return system("command -v chromium > /dev/null 2>&1") == 0;
}

TEST(BoxBrowser, LivePageShowsTheScreenAndZapsOnClick)
{
    TEZO_REQUIRE_SAMPLE(french, "test-012.ts");
    TEZO_REQUIRE_SAMPLE(italian, "test-018.ts");
    // Without chromium the test is skipped, except under continuous integration, where it fails.
    if (!HaveChromium()) {
        if (IsContinuousIntegration())
            FAIL() << "chromium missing under CI";
        GTEST_SKIP() << "skipped: chromium not installed";
    }
    TestRoot root;
    RunningBox box(root, {french, italian});
    ASSERT_TRUE(box.started()) << box.Log();

    HeadlessBrowser browser(root.path() + "/chromium-profile", root.path() + "/chromium.log");
    // One 90 s deadline is shared by every Call in the test, including those polled inside
    // WaitUntil.
    const Deadline deadline = In(90000);
    // createTarget opens /box/ in a new tab. Attaching with flatten yields a session id, which
    // later calls carry in sessionId.
    const std::string target = StringField(
        browser.Call("Target.createTarget", "{\"url\":\"" + box.Url("/box/") + "\"}", "", deadline), "targetId");
    ASSERT_FALSE(target.empty()) << ReadWholeFile(root.path() + "/chromium.log");
    const std::string session = StringField(
        browser.Call("Target.attachToTarget", "{\"targetId\":\"" + target + "\",\"flatten\":true}", "", deadline),
        "sessionId");
    ASSERT_FALSE(session.empty());

    // Quotes and backslashes are escaped to embed the expression in a JSON string. returnByValue
    // puts the result in the reply as "value":..., which the checks search for.
    auto Evaluate = [&](const std::string& expression) {
        std::string quoted;
        for (char c : expression)
            quoted += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
        return browser.Call("Runtime.evaluate", "{\"expression\":\"" + quoted + "\",\"returnByValue\":true}", session,
                            deadline);
    };
    // The screen picture arrives and the service buttons are built from the state.
    EXPECT_TRUE(WaitUntil(
        [&] {
            // There are three buttons: one service from the French sample plus two from the
            // Italian one.
            return Evaluate(
                       "document.getElementById('screen').naturalWidth === 720 && "
                       "document.querySelectorAll('button.zap').length === 3")
                       .find("\"value\":true") != std::string::npos;
        },
        60000))
        << box.Log();

    // Beside it the clock: the counter of the multiplex on air, paced by its teletext PTS.
    EXPECT_TRUE(WaitUntil(
        [&] {
            // The text must read like "12.345 s (42)": seconds with three decimals, then a number
            // in parentheses.
            return Evaluate("/^[0-9]+[.][0-9]{3} s [(][0-9]+[)]$/.test(document.getElementById('stc').textContent)")
                       .find("\"value\":true") != std::string::npos;
        },
        20000))
        << Evaluate("document.getElementById('stc').textContent");

    // This is service 2 on mux 1, the second sample. A missing button returns 'no button', which
    // the expectation below prints.
    const std::string click = Evaluate(
        "(() => { const b = document.querySelector('button.zap[data-sid=\"2\"][data-mux=\"1\"]');"
        " if (!b) return 'no button'; b.click(); return 'clicked'; })()");
    EXPECT_NE(std::string::npos, click.find("\"value\":\"clicked\"")) << click;
    // The trailing comma keeps sid 20 or 21 from matching.
    EXPECT_TRUE(WaitUntil([&] { return box.Get("/box/state")->body.find("\"sid\":2,") != std::string::npos; }, 20000))
        << box.Log();
    // Receiver::Zap logs this line through Describe.
    EXPECT_TRUE(WaitForText(root.path() + "/box.log", "zap to service 2 (0x2) of mux 1", 5000));
    // The page marks the service now on.
    EXPECT_TRUE(WaitUntil(
        [&] {
            // The clicked service's button must carry the current class.
            return Evaluate("document.querySelector('button.zap.current').dataset.sid === '2'")
                       .find("\"value\":true") != std::string::npos;
        },
        20000));
}

}  // namespace
