#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The program a node belongs to: the topmost node below the root.
TEST(PatchTree, TheProgramIsTheTopmostNodeBelowTheRoot)
{
    TestNode root;
    TestNode program(&root);
    TestNode group(&program);
    TestNode inner(&group);
    TestNode detached;
    const struct
    {
        TestNode* node;
        PatchTreeNode* program;
    } cases[] = {{&program, &program}, {&group, &program}, {&inner, &program}, {&detached, &detached}, {&root, &root}};
    for (const auto& c : cases)
        EXPECT_EQ(c.node->getProgram(), c.program);
}

// A program the GUI thread swaps out loses its parent while a voice on the
// audio thread asks which program its zone is in: the answer is the
// program, whichever read of its parent came before the swap.
TEST(PatchTree, AProgramLosingItsParentWhileAskedAnswersItself)
{
    class Leaving : public TestNode
    {
    public:
        explicit Leaving(TestNode* parent) : TestNode(parent) {}
        // The first read finds the root; the swap clears it before any later one.
        PatchTreeNode* getParent() const override { return reads++ == 0 ? parent : nullptr; }
        mutable int32_t reads = 0;
    };
    TestNode root;
    Leaving program(&root);
    TestNode group(&program);
    EXPECT_EQ(program.getProgram(), &program);
    program.reads = 0;
    EXPECT_EQ(group.getProgram(), &program);
}

} // namespace
