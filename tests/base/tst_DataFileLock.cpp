/*
 * Tests DataFileLock, which guards a data file through a sibling file named after it with a
 * ".lock" suffix. Each test works in a temporary folder from TempFolderTest and checks TryAcquire,
 * Acquire with a timeout, Release, destruction, Holder, Error and the wait hook against the
 * folder's listing. A helper process started with "hold-lock" holds the lock from outside this
 * process, so the tests can check that its pid is reported and that its lock can be taken once it
 * is killed.
 */
#include "DataFileLock.h"

#include "HelperProcess.h"
#include "TempFolderTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

using testing::HasSubstr;
using Result = DataFileLock::Result;

namespace {

using LockTest = TestSupport::TempFolderTest;

TEST_F(LockTest, OneHolderAtATimeAndTheLockFileOnlyWhileHeld)
{
    const std::string data = path("composition.dat");
    DataFileLock first(data);
    // Two objects on one path are separate holders, even within one process.
    DataFileLock second(data);
    EXPECT_EQ(first.LockFile(), data + ".lock");
    EXPECT_FALSE(first.IsHeld());

    ASSERT_EQ(first.TryAcquire(), Result::Acquired);
    EXPECT_TRUE(first.IsHeld());
    // Asking again while holding returns Acquired and still leaves exactly one lock file.
    EXPECT_EQ(first.TryAcquire(), Result::Acquired) << "asking again while holding it";
    EXPECT_EQ(entries(), QStringList{"composition.dat.lock"});
    // Both objects live in this process, so Holder names this test's own pid.
    EXPECT_THAT(second.Holder(), HasSubstr("process " + std::to_string(::getpid())));

    EXPECT_EQ(second.TryAcquire(), Result::Busy);
    EXPECT_FALSE(second.IsHeld());

    first.Release();
    EXPECT_FALSE(first.IsHeld());
    EXPECT_THAT(entries(), testing::IsEmpty());
    EXPECT_EQ(second.TryAcquire(), Result::Acquired);
    {
        // third is destroyed at the closing brace without ever having held the lock; the check
        // below shows that its destruction leaves second's lock in place.
        DataFileLock third(data);
        EXPECT_EQ(third.TryAcquire(), Result::Busy);
    }
    EXPECT_TRUE(second.IsHeld()) << "a holder that never held the lock took it away";
}

TEST_F(LockTest, AcquireWaitsForTheHolderUpToItsTimeout)
{
    const std::string data = path("composition.dat");
    DataFileLock holder(data);
    ASSERT_EQ(holder.TryAcquire(), Result::Acquired);

    DataFileLock waiter(data);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(waiter.Acquire(std::chrono::milliseconds(300)), Result::Busy);
    // A busy lock makes Acquire wait out the whole timeout before giving up with Busy.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

    std::thread release([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder.Release();
    });
    // start is taken after the thread has begun its 200 ms sleep, so the wait can be somewhat
    // shorter than 200 ms; the lower bound of 150 ms allows for that.
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(waiter.Acquire(std::chrono::seconds(20)), Result::Acquired);
    const auto waited = std::chrono::steady_clock::now() - start;
    release.join();
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_LT(waited, std::chrono::seconds(10));
}

TEST_F(LockTest, ALockLeftByAKilledProgramIsTakenAndThenRemoved)
{
    const std::string data = path("composition.dat");
    const auto other = TestSupport::startHelper({"hold-lock", QString::fromStdString(data)});
    // Waits up to 20 s for the helper to print "held", so the lock is known to be taken before it
    // is tested.
    ASSERT_TRUE(other->waitForReadyRead(20000));
    ASSERT_EQ(other->readAllStandardOutput().trimmed().toStdString(), "held");

    DataFileLock lock(data);
    EXPECT_EQ(lock.TryAcquire(), Result::Busy);
    EXPECT_THAT(lock.Holder(), HasSubstr("process " + std::to_string(other->processId())));

    other->kill();
    other->waitForFinished();
    // The killed holder's file is still there, yet the next line's TryAcquire succeeds, so a lock
    // is not judged held from the file's presence alone.
    EXPECT_EQ(entries(), QStringList{"composition.dat.lock"}) << "the killed holder's file stays";
    EXPECT_EQ(lock.TryAcquire(), Result::Acquired);
    lock.Release();
    EXPECT_THAT(entries(), testing::IsEmpty());
}

TEST_F(LockTest, FolderThatCannotHoldTheLockFails)
{
    // The folder "missing" does not exist, so the lock file cannot be created and Error reports
    // errno ENOENT.
    DataFileLock lock(path("missing/composition.dat"));
    EXPECT_EQ(lock.TryAcquire(), Result::Failed);
    EXPECT_EQ(lock.Error(), ENOENT);
    // A failure is returned as Failed, not treated as a busy lock.
    EXPECT_EQ(lock.Acquire(std::chrono::seconds(5)), Result::Failed) << "waited for a failure";
    EXPECT_FALSE(lock.IsHeld());
}

TEST_F(LockTest, DestroyingTheHolderReleasesTheLock)
{
    const std::string data = path("materials.dat");
    {
        DataFileLock lock(data);
        ASSERT_EQ(lock.TryAcquire(), Result::Acquired);
    }
    EXPECT_THAT(entries(), testing::IsEmpty());
    DataFileLock again(data);
    EXPECT_EQ(again.TryAcquire(), Result::Acquired);
}

TEST_F(LockTest, WaitHookIsToldOfEachWaitAndItsEndOnlyWhenTheLockIsBusy)
{
    const std::string data = path("composition.dat");
    struct Call
    {
        const DataFileLock *lock;
        long long waited;
        bool done;
    };
    std::vector<Call> calls;
    // SetWaitHook returns the hook it replaces; before keeps it so the end of the test can put it
    // back.
    const DataFileLock::WaitHook before = DataFileLock::SetWaitHook(
        [&calls](const DataFileLock &lock, std::chrono::milliseconds waited, bool done) {
            calls.push_back({&lock, waited.count(), done});
        });

    DataFileLock waiter(data);
    ASSERT_EQ(waiter.Acquire(std::chrono::seconds(1)), Result::Acquired);
    EXPECT_TRUE(calls.empty()) << "a free lock is no wait";
    waiter.Release();

    DataFileLock holder(data);
    ASSERT_EQ(holder.TryAcquire(), Result::Acquired);
    std::thread release([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.Release();
    });
    EXPECT_EQ(waiter.Acquire(std::chrono::seconds(20)), Result::Acquired);
    release.join();
    // A 300 ms wait gives at least two progress calls and a final done call; the waited values
    // never go down and the last is at least 200 ms.
    ASSERT_GE(calls.size(), 3u);
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].lock, &waiter);
        EXPECT_EQ(calls[i].done, i + 1 == calls.size()) << "done once, at the end";
        if (i > 0) {
            EXPECT_GE(calls[i].waited, calls[i - 1].waited);
        }
    }
    EXPECT_GE(calls.back().waited, 200);
    waiter.Release();

    // A wait that runs out ends with done as well; another thread's waits are not this hook's.
    ASSERT_EQ(holder.TryAcquire(), Result::Acquired);
    calls.clear();
    EXPECT_EQ(waiter.Acquire(std::chrono::milliseconds(100)), Result::Busy);
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(calls.back().done);
    calls.clear();
    std::thread other([&data] {
        DataFileLock elsewhere(data);
        EXPECT_EQ(elsewhere.Acquire(std::chrono::milliseconds(100)), Result::Busy);
    });
    other.join();
    EXPECT_TRUE(calls.empty());

    // Putting the old hook back returns the one installed above, which is not empty.
    EXPECT_TRUE(static_cast<bool>(DataFileLock::SetWaitHook(before))) << "the hook set above";
}

} // namespace
