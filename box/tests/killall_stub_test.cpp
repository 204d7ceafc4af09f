// The killall that the plug-ins of a virtual receiver find first on PATH: it signals exactly
// the processes of this root, however either side spells the root.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/process.h"
#include "tests/support/test_root.h"

namespace {

TEST(KillallStub, SignalsThisRootsProcessesHoweverTheRootIsWritten)
{
    TestRoot home;
    home.MakeDirs("/here/root3");
    home.MakeDirs("/elsewhere/root3");
    const std::string fake = home.Path("/Tezo");
    ASSERT_EQ(0, system(("cp /bin/sleep '" + fake + "'").c_str()));
    const std::string here = home.Path("/here"), elsewhere = home.Path("/elsewhere");
    struct {
        std::string folder;  // the fake Tezo's working folder
        std::string root;    // and its TEZO_ROOT
        bool signalled;
    } processes[] = {
        {here, here + "/root3", true},
        {here, "root3", true},
        {here, "./root3", true},
        {here, "root3/", true},
        {elsewhere, here + "/root3/../root3", true},
        {elsewhere, "root3", false},  // the same string, another folder
        {here, elsewhere + "/root3", false},
        {here, here, false},
    };
    std::vector<pid_t> pids;
    for (const auto& p : processes)
        pids.push_back(SpawnProcess({"/bin/sh", "-c", "cd '" + p.folder + "' && exec '" + fake + "' 600"},
                                    {"TEZO_ROOT=" + p.root}, home.Path("/fake.log")));
    for (pid_t pid : pids)
        ASSERT_TRUE(
            WaitUntil([pid] { return ReadWholeFile("/proc/" + std::to_string(pid) + "/comm") == "Tezo\n"; }, 10000));

    // The stand-in runs with the root spelled yet another way.
    const std::string command = "cd '" + here + "' && TEZO_ROOT=root3/. '" TEZO_KILLALL "' -USR1 Tezo";
    EXPECT_EQ(0, system(command.c_str()));
    for (size_t i = 0; i < pids.size(); i++) {
        int status = 0;
        if (processes[i].signalled) {
            ASSERT_TRUE(WaitForExit(pids[i], 10000, &status)) << processes[i].root << " from " << processes[i].folder;
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR1);
        } else {
            EXPECT_EQ(0, waitpid(pids[i], &status, WNOHANG))
                << processes[i].root << " from " << processes[i].folder << " was signalled";
            StopProcess(pids[i]);
        }
    }
    EXPECT_NE(0, system(("TEZO_ROOT=" + home.Path("/missing") + " '" TEZO_KILLALL "' -USR1 Tezo 2>/dev/null").c_str()))
        << "a root that does not exist matches nothing";
}

}  // namespace
