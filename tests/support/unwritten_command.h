// A command whose handler is not written yet, for the tests of what the
// dispatcher does with one.
#pragma once
#include <string>

struct UnwrittenCommand {
    std::string Name;    // the script's name of it
    std::string Message; // what running it reports
};

// The first command without a handler that takes no operands; false once
// every such command is written (the tests then have nothing to run).
bool FindUnwrittenCommand(UnwrittenCommand* out);
