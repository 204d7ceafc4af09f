// TezoConf in the virtual receiver: listed from the root's plug-in folder, opened and driven
// through the box's remote-control interface; its signals reach only this root's Tezo.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "box/tests/running_box.h"
#include "plugin/tests/dialog_fixture.h"
#include "tests/support/process.h"
#include "tests/support/test_root.h"

namespace {

// A process named Tezo (a copy of sleep) living in the given receiver root.
pid_t StartFakeTezo(const TestRoot& home, const std::string& root)
{
    const std::string program = home.Path("/fake/Tezo");
    home.MakeDirs("/fake");
    if (access(program.c_str(), X_OK) != 0) {
        const std::string copy = "cp /bin/sleep '" + program + "'";
        EXPECT_EQ(system(copy.c_str()), 0);
    }
    return SpawnProcess({program, "600"}, {"TEZO_ROOT=" + root}, home.Path("/fake/log"));
}

bool Alive(pid_t pid)
{
    int status;
    return waitpid(pid, &status, WNOHANG) == 0;
}

TEST(BoxPlugin, FontSizeChangedByRemoteIsSavedAndOnlyThisRootsTezoIsSignalled)
{
    TEZO_REQUIRE_SAMPLE(sample, "test-012.ts");
    TestRoot other;  // another receiver on the same machine
    TestRoot root;
    // The box's own environment names the other receiver: the plug-in must not follow it.
    RunningBox box(root, {sample}, {}, {"TEZO_ROOT=" + other.path()});
    ASSERT_TRUE(box.started()) << box.Log();

    httplib::Result plugins = box.Get("/box/plugins");
    ASSERT_TRUE(plugins && plugins->status == 200);
    EXPECT_NE(plugins->body.find("\"Tezo Configurator\""), std::string::npos) << plugins->body;

    const pid_t ours = StartFakeTezo(other, root.path() + "/");  // the same root, written otherwise
    const pid_t theirs = StartFakeTezo(other, other.path());
    root.WriteFile(TEZO_CONF_PATH, DefaultSettingsFile());

    httplib::Client client("127.0.0.1", box.port());
    ASSERT_EQ(client.Post("/box/plugin?name=Tezo%20Configurator")->status, 200);
    // Keys queue behind the opening: down to the 4:3 font size, one step right, save.
    for (int i = 0; i < 13; i++)
        ASSERT_EQ(client.Post("/box/key?k=down")->status, 200);
    ASSERT_EQ(client.Post("/box/key?k=right")->status, 200);
    ASSERT_EQ(client.Post("/box/key?k=blue")->status, 200);
    EXPECT_EQ(client.Post("/box/key?k=purple")->status, 400);

    EXPECT_TRUE(WaitForText(root.Path(TEZO_CONF_PATH), "\nFontSize 47\n", 15000))
        << ReadWholeFile(root.Path(TEZO_CONF_PATH));
    EXPECT_EQ("", ReadWholeFile(other.Path(TEZO_CONF_PATH))) << "the other receiver's settings were written";
    int status = 0;
    EXPECT_TRUE(WaitForExit(ours, 15000, &status)) << "this root's Tezo was not signalled";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR1);
    EXPECT_TRUE(Alive(theirs)) << "another root's Tezo was signalled";
    StopProcess(theirs);
    EXPECT_TRUE(
        WaitUntil([&] { return box.Log().find("plug-in Tezo Configurator: closed") != std::string::npos; }, 15000))
        << box.Log();
}

}  // namespace
