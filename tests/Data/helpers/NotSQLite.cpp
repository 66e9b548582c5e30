// A shared library that is not SQLite, for the driver to turn down.
extern "C" int not_sqlite_answer()
{
    return 42;
}
