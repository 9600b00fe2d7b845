// Two writers bracketing edits of one zone at once (the host automating from
// its own thread while the editor edits): when both are out, the sequence is
// even again and a reader takes its group.

#include <gtest/gtest.h>

#include <thread>

#include "sampler/engine/SharedFields.h"

TEST(EditSequenceStress, TwoWritersLeaveNoEditOpen)
{
    EditSequence edits;
    int32_t field = 0;
    auto writer = [&] {
        for (int32_t i = 0; i < 200000; ++i) {
            EditScope edit(edits);
            storeShared(field, i);
        }
    };
    std::thread a(writer), b(writer);
    a.join();
    b.join();
    const uint32_t begun = edits.readBegin();
    EXPECT_TRUE(edits.readEnd(begun)) << "an edit stayed open: every note would take old settings";
    int32_t lastWhole = -1;
    EXPECT_EQ(readGroup(edits, lastWhole, [&] { return loadShared(field); }), 199999);
}
