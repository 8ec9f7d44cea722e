// Fuzzes the global data reader: the head, the identity and the fixed part
// checked against the file's length, then the read flags handed to two
// scripts in load order.
#include "fuzz_limits.h"

namespace {

ScriptContext* Context()
{
    static ScriptContext* ctx = [] {
        auto* c = new ScriptContext;
        for (u32 kidoku : {5u, 3u}) {
            c->SeenNodes.push_back(std::make_unique<SeenNode>());
            SeenNode& n = *c->SeenNodes.back();
            n.KidokuTable.assign(kidoku, 0);
            n.SelKidokuTable.assign(kidoku / 2, 0);
        }
        c->SeenList = c->SeenNodes[0].get();
        c->SeenNodes[0]->Next = c->SeenNodes[1].get();
        return c;
    }();
    return ctx;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    GlobalDataImage g;
    if (ParseGlobalData(data, size, FuzzGlobalLimits(), g) == GlobalParse::Ok) ApplyReadFlags(*Context(), g.Flags);
    return 0;
}
