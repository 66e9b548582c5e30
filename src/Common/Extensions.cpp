/*
 * Moves extension lists between the driver and the settings, and remembers for each database file
 * which extensions to load into it. A profile pairs a database file name with its own list of
 * extension entries. Remember and Forget edit those profiles and announce the change on the
 * profile list, while Contains answers from them. Apply takes the profile of a connection's file
 * and loads its entries in list order, turning exceptions into text for the caller.
 */
#include "Common/Extensions.h"

#include "Data/SQLite3/DatabaseExt.h"
#include "System/Platform/ClassRegistry.h"
#include "System/Platform/Exception.h"

#include <QCoreApplication>

#include <exception>
#include <memory>

namespace Stelvane {

namespace {

// The constant exists for its initializer, which registers the classes as a side effect of static
// initialization; its value is not read.
const bool extensionClassesRegistered = [] {
    Jorv::System::RegisterClass(&TExtensionListExt::staticMetaObject);
    Jorv::System::RegisterClass(&TSQLiteExtensionInfo::staticMetaObject);
    Jorv::System::RegisterClass(&TSQLiteExtensionInfoList::staticMetaObject);
    Jorv::System::RegisterClass(&TExtensionProfile::staticMetaObject);
    Jorv::System::RegisterClass(&TExtensionProfileList::staticMetaObject);
    return true;
}();

// Decides whether an entry is the same extension. "sqlite3_Foo_init" matches "sqlite3_foo_init"
// for the same file, but "/x/Foo.so" and "/x/foo.so" are two extensions.
bool sameExtensionInfo(const TSQLiteExtensionInfo &info, const QString &fileName,
                       const QString &entryPoint)
{
    return info.FileName() == fileName
           && info.EntryPoint().compare(entryPoint, Qt::CaseInsensitive) == 0;
}

// Rethrows the stored exception to sort it by type, so error must not be null. The Jorv handler
// stands first so that its own Message() is used; an exception of an unknown type gives an empty
// text.
QString extensionFailureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Jorv::System::Exception &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return {};
    }
}

} // namespace

TExtensionListExt::TExtensionListExt() = default;

void TExtensionListExt::Assign(const Jorv::SQLite3::TExtensionList &source)
{
    BeginUpdate();
    Clear();
    for (qsizetype i = 0; i < source.Count(); ++i) {
        const Jorv::SQLite3::TSQLiteExtension *from = source.Items(i);
        // Each item is a new object, so this list never shares one with the source list. File
        // name, entry point and automatic flag are all that is carried over.
        auto *copy = new Jorv::SQLite3::TSQLiteExtension;
        copy->SetFileName(from->FileName());
        copy->SetEntryPoint(from->EntryPoint());
        copy->SetAuto(from->Auto());
        Add(copy);
    }
    EndUpdate();
}

void TExtensionListExt::AssignTo(Jorv::SQLite3::TExtensionList &target) const
{
    target.Clear();
    for (qsizetype i = 0; i < Count(); ++i) {
        auto copy = std::make_unique<Jorv::SQLite3::TSQLiteExtension>();
        copy->SetFileName(Items(i)->FileName());
        copy->SetEntryPoint(Items(i)->EntryPoint());
        copy->SetAuto(Items(i)->Auto());
        target.Add(copy);
    }
}

TSQLiteExtensionInfo::TSQLiteExtensionInfo(QObject *owner)
    : QObject(owner)
    , FFunctions(new TSQLiteFunctionList)
    , FCollations(new TSQLiteCollationList)
{}

// Delegates to the other constructor so that both owned lists exist before the fields are set. The
// entry has no owner, and LoadWithDatabase stays false.
TSQLiteExtensionInfo::TSQLiteExtensionInfo(const QString &fileName, const QString &entryPoint, bool isAuto,
                                           bool loaded)
    : TSQLiteExtensionInfo()
{
    FFileName = fileName;
    FEntryPoint = entryPoint;
    FAuto = isAuto;
    FLoaded = loaded;
}

TSQLiteExtensionInfo::~TSQLiteExtensionInfo()
{
    // The lists were created without a parent, so nothing else frees them.
    delete FFunctions;
    delete FCollations;
}

TSQLiteExtensionInfoList::TSQLiteExtensionInfoList() = default;

TExtensionProfile::TExtensionProfile(QObject *owner)
    : QObject(owner)
    , FExtensions(new TSQLiteExtensionInfoList)
{}

TExtensionProfile::~TExtensionProfile()
{
    delete FExtensions;
}

// Copies the extension list but leaves DatabaseFileName as it is. A source that is null, of
// another type or this very profile changes nothing.
void TExtensionProfile::CopyProperties(const QObject *source)
{
    if (const auto *profile = qobject_cast<const TExtensionProfile *>(source); profile && profile != this)
        FExtensions->CopyFrom(*profile->Extensions());
}

// ":MEMORY:" counts as in-memory too. An empty name gives true, which is why Remember tests for it
// separately.
bool IsDiskDatabaseFileName(const QString &fileName)
{
    return fileName.compare(QLatin1String(":memory:"), Qt::CaseInsensitive) != 0;
}

TExtensionProfileList::TExtensionProfileList() = default;

// Returns the first exact match, or null. The profile still belongs to the list, so the pointer is
// good only until that profile is removed.
TExtensionProfile *TExtensionProfileList::FindProfile(const QString &databaseFileName) const
{
    for (qsizetype i = 0; i < Count(); ++i) {
        if (Items(i)->DatabaseFileName() == databaseFileName)
            return Items(i);
    }
    return nullptr;
}

bool TExtensionProfileList::Contains(const QString &databaseFileName,
                                     const QString &extensionFileName,
                                     const QString &entryPoint) const
{
    const TExtensionProfile *profile = FindProfile(databaseFileName);
    if (!profile)
        return false;
    for (qsizetype i = 0; i < profile->Extensions()->Count(); ++i) {
        if (sameExtensionInfo(*profile->Extensions()->Items(i), extensionFileName, entryPoint))
            return true;
    }
    return false;
}

void TExtensionProfileList::Remember(const QString &databaseFileName,
                                     const QString &extensionFileName, const QString &entryPoint)
{
    if (!IsDiskDatabaseFileName(databaseFileName) || databaseFileName.isEmpty()
        || extensionFileName.isEmpty()
        || Contains(databaseFileName, extensionFileName, entryPoint))
        return;
    // Contains may have been false for either of two reasons: the file has no profile yet, or its
    // profile lacks this extension. Only the first needs a new profile.
    TExtensionProfile *profile = FindProfile(databaseFileName);
    if (!profile) {
        profile = new TExtensionProfile;
        profile->SetDatabaseFileName(databaseFileName);
        Add(profile);
    }
    auto *info = new TSQLiteExtensionInfo;
    info->SetFileName(extensionFileName);
    info->SetEntryPoint(entryPoint);
    info->SetLoadWithDatabase(true);
    profile->Extensions()->Add(info);
    // Sent after the entry is in the nested list, so a listener that reads the profile now finds
    // it there.
    Notify(nullptr, Jorv::System::vnListModified);
}

void TExtensionProfileList::Forget(const QString &databaseFileName,
                                   const QString &extensionFileName, const QString &entryPoint)
{
    TExtensionProfile *profile = FindProfile(databaseFileName);
    if (!profile)
        return;
    TSQLiteExtensionInfoList &extensions = *profile->Extensions();
    bool found = false;
    // Runs backwards because Delete shifts the later items down. With matches at 1 and 2, deleting
    // 2 leaves 1 in place, whereas a forward loop would delete 1 and step past the item that moved
    // into its slot.
    for (qsizetype i = extensions.Count() - 1; i >= 0; --i) {
        if (sameExtensionInfo(*extensions.Items(i), extensionFileName, entryPoint)) {
            extensions.Delete(i);
            found = true;
        }
    }
    if (!found)
        return;
    // Removing the profile announces the change itself.
    if (extensions.IsEmpty())
        Remove(profile);
    else
        Notify(nullptr, Jorv::System::vnListModified);
}

void TExtensionProfileList::Apply(Jorv::SQLite3::TDLSQLiteDatabaseExt &connection,
                                  QStringList &failures) const
{
    if (!IsDiskDatabaseFileName(connection.FileName()))
        return;
    const TExtensionProfile *profile = FindProfile(connection.FileName());
    if (!profile)
        return;
    for (qsizetype i = 0; i < profile->Extensions()->Count(); ++i) {
        const TSQLiteExtensionInfo *info = profile->Extensions()->Items(i);
        // The try block sits inside the loop, so an extension that fails does not keep the later
        // ones from loading.
        try {
            connection.LoadExtension(info->FileName(), info->EntryPoint());
        } catch (...) {
            // The two-argument form of arg() fills both places in one pass. A file name that
            // itself contains "%2" is therefore not mistaken for the place of the error text.
            failures.append(QCoreApplication::translate(
                                "Stelvane", "%1 could not be loaded for this database: %2")
                                .arg(info->FileName(), extensionFailureText(std::current_exception())));
        }
    }
}

} // namespace Stelvane
