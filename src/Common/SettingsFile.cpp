#include "Common/SettingsFile.h"

#include "Binding/Properties.h"
#include "Common/QueryHistory.h"
#include "Common/SecretStore.h"
#include "Common/Settings.h"
#include "Controls/SynHighlighter.h"
#include "System/JSONSerialization.h"
#include "System/Logging.h"
#include "System/Platform/Exception.h"
#include "System/Platform/JSON.h"
#include "System/Platform/PrivateFile.h"
#include "System/StelvaneFolders.h"
#include "UI/HintPolicy.h"
#include "UI/SettingsHooks.h"
#include "UI/ThumbTracking.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QStringConverter>
#include <QStringDecoder>

#include <functional>

// The settings file holds the whole settings tree on one line. It is replaced in one
// step through a temporary file of a unique name beside it, so that two programs
// saving at once never write into the same temporary file, and a failed save leaves
// the earlier file as it was.
//
// Remembered keys (DefaultEncryptionKey and the EncryptionKey of every remembered
// database and of what it had attached) never reach the file in the clear. Each key
// is stored in the desktop's Secret Service under a random 16-byte handle; the file
// holds keyRingPrefix and the handle in Base64. The prefix begins with a brace, which
// opens none of the key forms that earlier versions wrote in the clear (a blob literal,
// a quoted text, or a pass phrase typed by the user, which would hardly begin this
// way). A value without the prefix is such a legacy key and is protected at the next
// save. When the Secret Service does not answer, a remembered key is written as
// nothing, so the key is asked for again when the database is next opened.
//
// The handles this process knows are kept by key text, so that a save reuses the
// handle a key already has; after a save, the entries of keys no longer remembered are
// removed from the Secret Service.

namespace Stelvane {

using Jorv::System::TJSONPair;
using Jorv::System::TJSONValue;
using Jorv::System::TLogging;

namespace {

const QString keyRingPrefix = QStringLiteral("{StelvaneKeyring}");
constexpr int keyRingHandleSize = 16;

const QString settingsFileName = QStringLiteral("Settings.json");

QString SettingsFileIn(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("Settings/") + settingsFileName);
}

// ---------------------------------------------------------------- key handles

// The keyring entries this process knows: key text to handle (the entry's name).
QHash<QString, QString> &KnownKeyHandles()
{
    static QHash<QString, QString> handles;
    return handles;
}

QString NewKeyHandle()
{
    QByteArray bytes(keyRingHandleSize, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toBase64());
}

// The handle of a protected value; empty for a legacy value and for a damaged one,
// which `damaged` tells apart.
QString HandleOfStoredKey(const QString &stored, bool &damaged)
{
    damaged = false;
    if (!stored.startsWith(keyRingPrefix))
        return {};
    const QString handle = stored.mid(keyRingPrefix.size());
    const auto decoded = QByteArray::fromBase64Encoding(handle.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != keyRingHandleSize) {
        damaged = true;
        return {};
    }
    return handle;
}

// Turns the values read from the file back into key texts.
class TKeyUnprotector
{
public:
    explicit TKeyUnprotector(ISecretStore &secrets)
        : m_secrets(secrets)
    {}

    QString KeyText(const QString &stored)
    {
        bool damaged = false;
        const QString handle = HandleOfStoredKey(stored, damaged);
        if (damaged)
            return {};
        if (handle.isEmpty())
            return stored; // written in the clear by an earlier version
        if (m_unavailable)
            return {};
        QString key;
        QString reason;
        switch (m_secrets.ReadSecret(handle, key, &reason)) {
        case TSecretStatus::Found:
            if (!key.isEmpty())
                KnownKeyHandles().insert(key, handle);
            return key;
        case TSecretStatus::Missing:
            return {};
        case TSecretStatus::Unavailable:
            m_unavailable = true;
            TLogging::Log(QStringLiteral("Remembered database keys not read: %1").arg(reason));
            return {};
        }
        return {};
    }

private:
    ISecretStore &m_secrets;
    bool m_unavailable = false;
};

// Turns key texts into the values written to the file.
class TKeyProtector
{
public:
    explicit TKeyProtector(ISecretStore &secrets)
        : m_secrets(secrets)
    {}

    QString StoredForm(const QString &key)
    {
        if (key.isEmpty() || m_unavailable)
            return {};
        if (const auto used = m_used.constFind(key); used != m_used.cend())
            return keyRingPrefix + used.value();
        QString handle = KnownKeyHandles().value(key);
        if (handle.isEmpty())
            handle = NewKeyHandle();
        QString reason;
        if (!m_secrets.WriteSecret(handle, key, &reason)) {
            m_unavailable = true;
            TLogging::Log(QStringLiteral("Remembered database keys not saved, they will be asked "
                                         "for again: %1")
                              .arg(reason));
            return {};
        }
        m_used.insert(key, handle);
        return keyRingPrefix + handle;
    }

    // After the file was replaced: the process now knows the handles used, and the
    // entries of keys no longer remembered leave the store.
    void Commit()
    {
        if (m_unavailable)
            return;
        QHash<QString, QString> &known = KnownKeyHandles();
        const QSet<QString> kept(m_used.cbegin(), m_used.cend());
        for (const QString &handle : std::as_const(known)) {
            if (!kept.contains(handle))
                m_secrets.DeleteSecret(handle);
        }
        known = m_used;
    }

private:
    ISecretStore &m_secrets;
    QHash<QString, QString> m_used;
    bool m_unavailable = false;
};

// ---------------------------------------------------------------- key members of the tree

using TStringRewrite = std::function<QString(const QString &)>;
using TValueRewrite = std::function<TJSONValue(const TJSONValue &)>;

// A copy of the object with the value of its first member of that name rewritten.
TJSONValue WithMember(const TJSONValue &object, const QString &name, const TValueRewrite &rewrite)
{
    if (!object.IsObject() || !object.Find(name))
        return object;
    TJSONValue result = TJSONValue::Object();
    bool done = false;
    for (const TJSONPair &pair : object.Pairs()) {
        if (!done && pair.first == name) {
            result.AddPair(pair.first, rewrite(pair.second));
            done = true;
        } else {
            result.AddPair(pair.first, pair.second);
        }
    }
    return result;
}

TJSONValue WithStringMember(const TJSONValue &object, const QString &name, const TStringRewrite &rewrite)
{
    return WithMember(object, name, [&rewrite](const TJSONValue &value) {
        return value.IsString() ? TJSONValue::String(rewrite(value.Text())) : value;
    });
}

// The envelope {"Type", "Value"} with its content rewritten.
TJSONValue WithContent(const TJSONValue &envelope, const TValueRewrite &rewrite)
{
    return WithMember(envelope, QStringLiteral("Value"), rewrite);
}

// A list's envelope with each item's envelope rewritten.
TJSONValue WithItems(const TJSONValue &listEnvelope, const TValueRewrite &rewrite)
{
    return WithContent(listEnvelope, [&rewrite](const TJSONValue &content) {
        return WithMember(content, QStringLiteral("Items"), [&rewrite](const TJSONValue &items) {
            if (!items.IsArray())
                return items;
            TJSONValue result = TJSONValue::Array();
            for (qsizetype i = 0; i < items.Count(); ++i)
                result.Append(rewrite(items.At(i)));
            return result;
        });
    });
}

TJSONValue WithDbItemKeys(const TJSONValue &itemEnvelope, const TStringRewrite &rewrite)
{
    return WithContent(itemEnvelope, [&rewrite](const TJSONValue &content) {
        const TJSONValue keyed = WithStringMember(content, QStringLiteral("EncryptionKey"), rewrite);
        return WithMember(keyed, QStringLiteral("DbItems"), [&rewrite](const TJSONValue &attached) {
            return WithItems(attached, [&rewrite](const TJSONValue &item) {
                return WithDbItemKeys(item, rewrite);
            });
        });
    });
}

TJSONValue WithRememberedKeys(const TJSONValue &root, const TStringRewrite &rewrite)
{
    return WithContent(root, [&rewrite](const TJSONValue &content) {
        const TJSONValue keyed = WithStringMember(content, QStringLiteral("DefaultEncryptionKey"), rewrite);
        return WithMember(keyed, QStringLiteral("DbCache"), [&rewrite](const TJSONValue &cache) {
            return WithItems(cache, [&rewrite](const TJSONValue &item) {
                return WithDbItemKeys(item, rewrite);
            });
        });
    });
}

void UnprotectDbItemKeys(TDbItem &item, TKeyUnprotector &keys)
{
    item.SetEncryptionKey(keys.KeyText(item.EncryptionKey()));
}

void UnprotectRememberedKeys(TStelvaneSettings &settings, TKeyUnprotector &keys)
{
    settings.SetDefaultEncryptionKey(keys.KeyText(settings.DefaultEncryptionKey()));
    TDbCache &cache = settings.DbCache();
    for (qsizetype i = 0; i < cache.Count(); ++i) {
        TDbCacheItem *item = cache.Items(i);
        UnprotectDbItemKeys(*item, keys);
        TDbItemList *attached = item->DbItems();
        for (qsizetype j = 0; j < attached->Count(); ++j)
            UnprotectDbItemKeys(*attached->Items(j), keys);
    }
}

// ---------------------------------------------------------------- reading

// A byte-order mark chooses the encoding; text without one is UTF-8.
QString DecodeSettingsText(const QByteArray &bytes)
{
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(marked.value_or(QStringConverter::Utf8));
    return decoder.decode(bytes);
}

// Keeps the history's process-wide values equal to the settings.
void ConnectQueryHistoryHooks()
{
    using Jorv::UI::TSettingsHooks;
    TSettingsHooks::SetQueryHistoryMaxEntriesHook(&SetQueryHistoryMaxEntries);
    TSettingsHooks::SetQueryHistoryEnabledHook(&SetQueryHistoryEnabled);
    TSettingsHooks::SetQueryHistoryRecordsEncryptedHook(&SetQueryHistoryRecordsEncrypted);
}

// For a settings object made before the hooks were connected.
void CopyQueryHistoryOptions(const TStelvaneSettings &settings)
{
    SetQueryHistoryMaxEntries(settings.QueryHistoryMaxEntries());
    SetQueryHistoryEnabled(settings.QueryHistoryEnabled());
    SetQueryHistoryRecordsEncrypted(settings.QueryHistoryRecordsEncrypted());
}

} // namespace

QString GetSettingsFileName()
{
    return SettingsFileIn(Jorv::System::GetUserDataFolder());
}

QString GetCommonSettingsFileName()
{
    return SettingsFileIn(Jorv::System::GetCommonDataFolder());
}

QString CopyUnreadableSettingsFile(const QString &fileName)
{
    const QString copy = fileName + QStringLiteral(".unreadable-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QFile::remove(copy);
    if (!QFile::copy(fileName, copy))
        TLogging::Log(QStringLiteral("Unreadable settings file not copied aside: %1").arg(copy));
    return copy;
}

bool ReadSettingsFile(TStelvaneSettings &settings, const QString &fileName, ISecretStore &secrets)
{
    if (!QFileInfo(fileName).isFile())
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Jorv::System::EInOutError(
            QCoreApplication::translate("Stelvane", "Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw Jorv::System::EInOutError(
            QCoreApplication::translate("Stelvane", "Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    }
    file.close();
    const QString text = DecodeSettingsText(bytes);
    if (text.isEmpty())
        return true;
    if (!Jorv::System::TryLoadObjectFromJSON(text, &settings))
        CopyUnreadableSettingsFile(fileName);
    TKeyUnprotector keys(secrets);
    UnprotectRememberedKeys(settings, keys);
    return true;
}

bool ReadSettingsFile(TStelvaneSettings &settings, const QString &fileName)
{
    return ReadSettingsFile(settings, fileName, SecretStore());
}

// ---------------------------------------------------------------- writing

namespace {

QByteArray DocumentBytes(const TJSONValue &document)
{
    QByteArray bytes = document.ToJSON().toLatin1(); // ToJSON escapes all but ASCII
    bytes.append("\r\n");
    return bytes;
}

void ReplaceSettingsFile(const QString &fileName, const QByteArray &bytes)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!Jorv::System::MakePrivateFolder(folder)) {
        throw Jorv::System::EInOutError(
            QCoreApplication::translate("Stelvane", "Failed to create folder: ") + folder);
    }
    QString reason;
    if (!Jorv::System::ReplacePrivateFile(fileName, bytes, &reason))
        throw Jorv::System::EInOutError(reason);
}

} // namespace

void WriteSettingsFile(const TStelvaneSettings &settings, const QString &fileName, ISecretStore &secrets)
{
    TKeyProtector keys(secrets);
    const TJSONValue document = WithRememberedKeys(
        Jorv::System::ObjectToJSONObject(&settings), [&keys](const QString &key) { return keys.StoredForm(key); });
    ReplaceSettingsFile(fileName, DocumentBytes(document));
    keys.Commit();
}

void WriteSettingsFile(const TStelvaneSettings &settings, const QString &fileName)
{
    WriteSettingsFile(settings, fileName, SecretStore());
}

// ---------------------------------------------------------------- load, save, set-up

void LoadSettings(TStelvaneSettings &settings, const QString &userFile, const QString &commonFile,
                  ISecretStore &secrets)
{
    settings.BeginLoading();
    {
        const auto loaded = qScopeGuard([&settings] { settings.EndLoading(); });
        try {
            if (!ReadSettingsFile(settings, userFile, secrets))
                ReadSettingsFile(settings, commonFile, secrets);
        } catch (...) {
            TLogging::Log(QStringLiteral("Settings not read: %1").arg(Jorv::System::ExceptionMessage(std::current_exception())));
        }
    }
    settings.ApplyFixesAfterLoading();
}

bool OfferSettingsImport()
{
    const QString previous = Jorv::System::FindSettingsToMigrate();
    if (previous.isEmpty())
        return false;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Stelvane"),
                    QCoreApplication::translate("Stelvane", "Import your settings and registered databases "
                                                            "from a previous version of Stelvane?"),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setWindowModality(Qt::ApplicationModal);
    if (box.exec() != QMessageBox::Yes)
        return false;
    try {
        Jorv::System::MigrateSettingsFolder(previous);
    } catch (const std::exception &) {
        TLogging::Log(QStringLiteral("Settings of the previous version not imported: %1")
                          .arg(Jorv::System::ExceptionMessage(std::current_exception())));
        return false;
    }
    return true;
}

void LoadSettings()
{
    OfferSettingsImport();
    LoadSettings(StelvaneSettings(), GetSettingsFileName(), GetCommonSettingsFileName(), SecretStore());
}

void SaveSettings()
{
    WriteSettingsFile(StelvaneSettings(), GetSettingsFileName(), SecretStore());
}

void SetUpSettings()
{
    // Before the object is made, so that its defaults already reach the history.
    ConnectQueryHistoryHooks();
    TStelvaneSettings &settings = StelvaneSettings();
    CopyQueryHistoryOptions(settings);
    LoadSettings();
    Jorv::UI::ApplyTooltipRules(settings.ExplainCommands());
    Jorv::UI::SetThumbTracking(settings.ThumbTracking());
    // The editors read the process-wide highlighters; the binding keeps them equal to
    // the settings' and goes with the settings object.
    auto *highlighters = new Jorv::Controls::THighlighterContainer(&settings);
    Jorv::Binding::PropertyBinding().Add(&settings, QStringLiteral("Highlighters"), highlighters,
                                         QStringLiteral("Highlighters"));
}

namespace {
bool settingsSaveSkipped = false;
}

void SkipSavingSettings()
{
    settingsSaveSkipped = true;
}

void TearDownSettings()
{
    if (settingsSaveSkipped)
        return;
    try {
        SaveSettings();
    } catch (const std::exception &) {
        TLogging::Log(QStringLiteral("Settings not saved: %1").arg(Jorv::System::ExceptionMessage(std::current_exception())));
    }
}

} // namespace Stelvane
