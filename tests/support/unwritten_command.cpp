/*
 * Walks the command table in row order to the first row with neither handler nor operands, and
 * builds the message that running it should give.
 */
#include "tests/support/unwritten_command.h"

#include <cstdio>

#include "script/commands/command_table.h"

bool FindUnwrittenCommand(UnwrittenCommand* out)
{
    for (size_t i = 0; i < CommandRowCount(); ++i) {
        const CommandRow* r = &CommandRows()[i];
        if (r->Handler || r->Operands[0]) continue;
        char msg[64];
        std::snprintf(msg, sizeof msg, "未実装の命令です　0x%04X", unsigned(r->Opcode));
        *out = UnwrittenCommand{CommandAsmName(*r), msg};
        return true;
    }
    return false;
}
