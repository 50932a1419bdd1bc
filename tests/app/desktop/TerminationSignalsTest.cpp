/*
 * Raises each termination signal in this process and checks that TerminationSignals calls its quit
 * function once, from the event loop and not from the signal handler.
 */
#include "app/desktop/TerminationSignals.h"

#include "tests/app/BusClient.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace moravel;
using moravel::test::spinUntil;

TEST(TerminationSignals, terminationInterruptAndHangUpQuitThroughTheEventLoop)
{
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        int quits = 0;
        TerminationSignals termination([&] { ++quits; });
        ASSERT_TRUE(termination.isInstalled());
        // raise() returns after the handler has run, so the count read next shows what the handler
        // did alone.
        std::raise(number);
        EXPECT_EQ(quits, 0) << "not inside the signal handler";
        ASSERT_TRUE(spinUntil([&] { return quits == 1; })) << number;
    }
}
