/*
 * Runs CommandLine::Parse over a table of argument lists and checks its result, the variables it
 * fills and the usage text on stderr. An empty result means the program should go on, 0 that help
 * was asked for, and 2 that the arguments were bad.
 */
#include <gtest/gtest.h>

#include "platform/engine/command_line.h"

namespace arena {
namespace {

TEST(CommandLineTest, ParsesOptionsAndRejectsBadOnesWithExitCode2) {
    struct Case {
        std::vector<const char*> args;
        std::optional<int> result;
    } cases[] = {
        {{"p"}, std::nullopt},
        {{"p", "--help"}, 0},
        {{"p", "--bots", "4", "--name=x", "--fast"}, std::nullopt},
        {{"p", "--bots"}, 2},
        {{"p", "--bots", "four"}, 2},
        {{"p", "--nope"}, 2},
        {{"p", "--fast=1"}, 2},
        {{"p", "catalogue", "extra"}, 2},
        {{"p", "--rate", "0.5x"}, 2},
    };
    // Targets and parser are made anew for each case, so no value carries over from the one
    // before.
    for (const Case& c : cases) {
        int bots = 0;
        float rate = 1;
        std::string name, command;
        bool fast = false;
        CommandLine cl("p", "test program");
        cl.Positional("command", "what to do", &command);
        cl.Option("bots", "N", "number of bots", &bots);
        cl.Option("rate", "R", "a rate", &rate);
        cl.Option("name", "NAME", "a name", &name);
        cl.Flag("fast", "go fast", &fast);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        auto r = cl.Parse(static_cast<int>(c.args.size()), c.args.data());
        testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r, c.result) << c.args.size();
        if (r == 2) {
            EXPECT_NE(err.find("usage: p"), std::string::npos);
        }
        // Just one case has five arguments, the one that sets options in both the "--bots 4" and
        // the "--name=x" form.
        if (c.args.size() == 5) {
            EXPECT_EQ(bots, 4);
            EXPECT_EQ(name, "x");
            EXPECT_TRUE(fast);
        }
    }
}

}  // namespace
}  // namespace arena
