#include "platform/Error.h"
#include "platform/process/PendingWork.h"

#include "support/ErrorNumber.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// The way a window waits: an event loop of the starting thread keeps running (here its
// timer asks the work to stop, as a click on Cancel would) until the work's end wakes it.
// The work runs on a thread of its own, hears the stop through its token, and what it
// raises comes back to the starting thread.
TEST(PendingWork, AnEventLoopWaitsForItAndItsStopAndErrorCrossTheThreads)
{
    std::stop_source stop;
    std::thread::id workThread;
    qx::PendingWork work(
        [&](std::stop_token token) {
            workThread = std::this_thread::get_id();
            while (!token.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            throw qx::classicError(qx::err::UserInterrupt);
        },
        stop);
    QEventLoop loop;
    QObject::connect(&work, &qx::PendingWork::finished, &loop, &QEventLoop::quit);
    bool stoppedFromTheLoop = false;
    QTimer::singleShot(20, &loop, [&] {
        stoppedFromTheLoop = true;
        work.requestStop();
    });
    QTimer::singleShot(30000, &loop, [&] { loop.exit(1); });
    EXPECT_EQ(loop.exec(), 0) << "the work's end did not end the loop";

    EXPECT_TRUE(stoppedFromTheLoop);
    EXPECT_TRUE(work.isFinished());
    EXPECT_TRUE(stop.stop_requested()) << "the work's stop source is the one it was given";
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_EQ(qx::test::errorNumberOf([&] { work.rethrowError(); }), qx::err::UserInterrupt);
}

// The wait the tab and the headless verification share: the thread's events are handled
// (a timer asks for the stop, as Cancel would) until the work has ended, and a wait on
// work that has ended already returns at once, though its finished() is still to come.
TEST(PendingWork, AWaitHandlingEventsReturnsOnceTheWorkHasEnded)
{
    qx::PendingWork work([](std::stop_token token) {
        while (!token.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    bool stoppedMeanwhile = false;
    QTimer::singleShot(20, &work, [&] {
        stoppedMeanwhile = true;
        work.requestStop();
    });
    work.waitHandlingEvents();
    EXPECT_TRUE(stoppedMeanwhile);
    EXPECT_TRUE(work.isFinished());

    qx::PendingWork done([](std::stop_token) {});
    done.wait();
    done.waitHandlingEvents();
    EXPECT_TRUE(done.isFinished());
}

}  // namespace
