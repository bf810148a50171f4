// Ctrl-C in the console, as the terminal sends it to the whole foreground process group, and
// the program's own end by a signal: no worker process outlives the program.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Handed to posix_spawn, so that the program runs in the test's own environment.
extern char** environ;

namespace {

// Finds the direct children by the PPid line of each numbered folder in /proc. A process that ends
// during the walk has no status left to read and is passed over. If /proc cannot be opened the
// list is empty.
std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    DIR* folder = opendir("/proc");
    while (dirent* entry = folder ? readdir(folder) : nullptr) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        std::ifstream status(std::string("/proc/") + entry->d_name + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("PPid:", 0) == 0) {
                if (std::stoi(line.substr(5)) == parent)
                    children.push_back(std::stoi(entry->d_name));
                break;
            }
    }
    if (folder)
        closedir(folder);
    return children;
}

// Gone, or a zombie that its new parent has still to reap: it runs no more.
bool Ended(pid_t pid)
{
    // A process that has been reaped has no status file, so the loop reads nothing and the answer
    // is true.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("State:", 0) == 0)
            return line.find('Z') != std::string::npos || line.find('X') != std::string::npos;
    return true;
}

TEST(ProgramInterruptTest, NoWorkerOutlivesTheProgram)
{
    const struct {
        const char* Name;
        bool WholeGroup;
        int Signal;
    } cases[] = {
        {"Ctrl-C to the process group", true, SIGINT},
        {"SIGTERM to the program alone", false, SIGTERM},
        {"SIGKILL to the program alone", false, SIGKILL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A process group of its own, as a terminal's foreground job has, with the default
        // dispositions a terminal gives it.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
        // Group 0 means a new group whose id is the child's own pid. kill(-pid) then reaches the
        // program and any children still in its group, but not the test itself.
        posix_spawnattr_setpgroup(&attributes, 0);
        sigset_t defaults;
        sigemptyset(&defaults);
        // An ignored signal stays ignored across exec. Without the reset, a test started with
        // SIGINT ignored would pass that on, and the program might not end.
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        char program[] = ZENTAK_DIZEZ;
        char jobs[] = "-j";
        char two[] = "2";
        char validate[] = "-v";
        char className[] = "TZentakChallengeValLong";
        char* argv[] = {program, jobs, two, validate, className, nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, program, &actions, &attributes, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);

        std::vector<pid_t> workers;
        // Waits up to 10 seconds (200 times 50 ms) for both workers. Their pids have to be taken
        // while the program lives: after its end they get another parent, and PPid no longer leads
        // to them.
        for (int i = 0; i < 200 && workers.size() < 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            workers = ChildrenOf(pid);
        }
        ASSERT_EQ(workers.size(), 2u) << "the workers did not start";
        ASSERT_EQ(c.WholeGroup ? kill(-pid, c.Signal) : kill(pid, c.Signal), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The program has to die of the signal itself; an ordinary exit fails here, whatever its
        // code.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.Signal) << status;
        // The workers may end a little after the program, so they get up to 2 seconds (100 times
        // 20 ms) before the final check.
        for (int i = 0; i < 100; ++i) {
            bool all = true;
            for (pid_t worker : workers)
                all = all && Ended(worker);
            if (all)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        for (pid_t worker : workers)
            EXPECT_TRUE(Ended(worker)) << "worker " << worker << " still runs";
    }
}

}  // namespace
