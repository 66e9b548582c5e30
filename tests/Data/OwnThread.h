#pragma once

#include <thread>
#include <utility>

// Runs Body on a thread that ends before this returns.
//
// The variant compares texts by the locale, and Qt keeps the collator for that in
// storage of the thread. Without an application object (the program has one, this
// test program has none) the main thread's may be left unfreed at exit, which the
// sanitizer pass reports as a leak; a thread that ends frees its own. Tests that
// compare texts through variants run their comparisons so.
template <class F>
void RunOnAThreadOfItsOwn(F Body)
{
    std::thread thread(std::move(Body));
    thread.join();
}
