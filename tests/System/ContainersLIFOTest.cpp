/*
 * Checks the pointer stack TLIFO: last in, first out order, nullptr from an empty stack, and who
 * frees the objects. Counted raises an outside counter when destroyed, so each test can tell at
 * which step an object was freed.
 */
#include "System/ContainersLIFO.h"

#include <gtest/gtest.h>

using namespace Jorv::System;

namespace {

struct Counted
{
    explicit Counted(int *freed)
        : freed(freed)
    {}
    ~Counted() { ++*freed; }
    int *freed; // Not owned.
};

TEST(LIFOTest, EmptyStackAnswersNil)
{
    TLIFO<Counted> stack(true);
    EXPECT_TRUE(stack.Empty());
    EXPECT_EQ(stack.Count(), 0);
    EXPECT_EQ(stack.Pop(), nullptr);
    EXPECT_EQ(stack.Peek(), nullptr);
    stack.Clear();
    EXPECT_TRUE(stack.Empty());
}

TEST(LIFOTest, LastPushedComesOffFirst)
{
    int freed = 0;
    Counted a(&freed), b(&freed), c(&freed);
    TLIFO<Counted> stack(false);
    stack.Push(&a);
    stack.Push(&b);
    stack.Push(&c);
    EXPECT_EQ(stack.Count(), 3);
    EXPECT_EQ(stack.Peek(), &c);
    EXPECT_EQ(stack.Count(), 3);
    EXPECT_EQ(stack.Pop(), &c);
    EXPECT_EQ(stack.Pop(), &b);
    // Pushing again after two pops must land on top of "a", the one object left, and come off
    // before it.
    stack.Push(&c);
    EXPECT_EQ(stack.Pop(), &c);
    EXPECT_EQ(stack.Peek(), &a);
    EXPECT_FALSE(stack.Empty());
    EXPECT_EQ(stack.Pop(), &a);
    EXPECT_TRUE(stack.Empty());
    EXPECT_EQ(stack.Pop(), nullptr);
}

TEST(LIFOTest, OwningStackFreesOnlyWhatIsStillOnIt)
{
    int freed = 0;
    {
        TLIFO<Counted> stack(true);
        stack.Push(new Counted(&freed));
        stack.Push(new Counted(&freed));
        stack.Push(new Counted(&freed));
        // Pop gives the object to the caller even when the stack owns its contents, so the test
        // has to delete it.
        Counted *popped = stack.Pop();
        EXPECT_EQ(freed, 0);
        delete popped;
        EXPECT_EQ(freed, 1);
        stack.Clear();
        // One deleted by hand and two by Clear make 3; the two pushed afterwards are left to the
        // stack's destructor, which makes 5.
        EXPECT_EQ(freed, 3);
        EXPECT_TRUE(stack.Empty());
        stack.Push(new Counted(&freed));
        stack.Push(new Counted(&freed));
    }
    EXPECT_EQ(freed, 5);
}

TEST(LIFOTest, NonOwningStackFreesNothing)
{
    int freed = 0;
    Counted a(&freed), b(&freed);
    {
        TLIFO<Counted> stack(false);
        stack.Push(&a);
        stack.Push(&b);
        stack.Clear();
        stack.Push(&a);
    }
    // Read while both objects are still alive, so any count above 0 would come from the stack.
    EXPECT_EQ(freed, 0);
}

} // namespace
