// A second copy started while one runs: it is refused the lock, and the
// running copy hears of it on its event loop (the toolkit's, GLib's default
// main context), so that it can bring its window to the front.
#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

class InstanceLockTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/samefold-lock.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    // Runs the default main context until `heard` reaches `count`: at most
    // some two hundred rounds, each ended by any event or by a short wake-up,
    // so that a call that never comes fails the test instead of hanging it.
    static void RunLoopUntil(const int& heard, int count)
    {
        for (int round = 0; round < 200 && heard < count; ++round) {
            GSource* wake = g_timeout_source_new(50);
            g_source_set_callback(wake, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
            g_source_attach(wake, nullptr);
            g_main_context_iteration(nullptr, TRUE);
            g_source_destroy(wake);
            g_source_unref(wake);
        }
    }

    std::string m_dir;
};

TEST_F(InstanceLockTest, ALaterCopyIsRefusedAndTheRunningCopyHearsOfIt)
{
    int heard = 0;
    platform::InstanceLock::WhenAnotherStarts([&heard] { ++heard; });
    {
        platform::InstanceLock first;
        ASSERT_TRUE(first.Acquire(m_dir));
        struct stat socket;
        ASSERT_EQ(0, lstat((m_dir + "/.samefold.socket").c_str(), &socket));
        EXPECT_TRUE(S_ISSOCK(socket.st_mode));
        EXPECT_EQ(0, heard) << "nothing is heard before a second start";

        for (int start = 1; start <= 2; ++start) {
            platform::InstanceLock second;
            EXPECT_FALSE(second.Acquire(m_dir));
            RunLoopUntil(heard, start);
            EXPECT_EQ(start, heard) << "start " << start;
        }
    }
    // The lock and its socket went with the first copy: the next copy runs,
    // and a socket a crashed copy left behind is replaced.
    EXPECT_NE(0, access((m_dir + "/.samefold.socket").c_str(), F_OK));
    ASSERT_EQ(0, close(open((m_dir + "/.samefold.socket").c_str(), O_CREAT | O_WRONLY, 0600)));
    platform::InstanceLock next;
    EXPECT_TRUE(next.Acquire(m_dir));
    platform::InstanceLock later;
    EXPECT_FALSE(later.Acquire(m_dir));
    RunLoopUntil(heard, 3);
    EXPECT_EQ(3, heard);
    platform::InstanceLock::WhenAnotherStarts({});
}

// A store folder too deep for a socket's address still gets its lock: the
// second copy is refused all the same, only nothing comes to the front.
TEST_F(InstanceLockTest, AFolderTooDeepForASocketStillLocks)
{
    std::string deep = m_dir;
    while (deep.size() < 120) {
        deep += "/a-folder-name-of-some-length";
        ASSERT_EQ(0, mkdir(deep.c_str(), 0700));
    }
    int heard = 0;
    platform::InstanceLock::WhenAnotherStarts([&heard] { ++heard; });
    platform::InstanceLock first;
    ASSERT_TRUE(first.Acquire(deep));
    platform::InstanceLock second;
    EXPECT_FALSE(second.Acquire(deep));
    EXPECT_EQ(0, heard);
    platform::InstanceLock::WhenAnotherStarts({});
}

}  // namespace
