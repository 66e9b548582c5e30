// Locks that ThreadSanitizer does not see, in libraries not built with it: Qt's own
// locks are futexes, so two threads that post events (a query queue's worker and the
// async scheduler) look as if they raced on Qt's event list; glibc's time-zone lock
// is its own too, so two threads asking for the local time look as if they raced on
// the zone's name. Races whose stack passes through those are not reported; the
// program's own code is still checked, with every lock it takes.

extern "C" const char *__tsan_default_suppressions()
{
    return "race:libQt6Core.so\n"
           "race:tzset_internal\n";
}
