#pragma once

#include "System/Platform/MessageWindow.h"
#include "System/Platform/Method.h"
#include "System/ThreadTimer.h"

#include <QObject>
#include <QString>

#include <memory>
#include <mutex>

namespace Jorv::System {

class TDirThread;

// Watches a folder, or one file, and raises OnChanged on the thread that made it (which
// must process events) after the file system reports a change. Changes close together
// give one OnChanged.
class TJorvFileNotification : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChanged READ OnChanged WRITE SetOnChanged)
    Q_PROPERTY(TJorvFileNotifyOptions Options READ Options WRITE SetOptions)
    Q_PROPERTY(bool Subtree READ Subtree WRITE SetSubtree)
    Q_PROPERTY(QString Directory READ Directory WRITE SetDirectory)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)

public:
    // Each value is the change it watches for, as a filter flag.
    enum TJorvFileNotifyOption : quint32 {
        foNotifyFilename = 0x1,
        foNotifyDirname = 0x2,
        foNotifyAttributes = 0x4,
        foNotifySize = 0x8,
        foNotifyLastWrite = 0x10,
        foNotifyLastAccess = 0x20,
        foNotifyCreation = 0x40,
        foNotifySecurity = 0x100,
    };
    Q_DECLARE_FLAGS(TJorvFileNotifyOptions, TJorvFileNotifyOption)
    Q_FLAG(TJorvFileNotifyOptions)

    Q_INVOKABLE explicit TJorvFileNotification(QObject *owner = nullptr);
    ~TJorvFileNotification() override;

    // Whether a watcher was started; a watch that could not start still reads true.
    bool Enabled() const { return m_started; }
    void SetEnabled(bool enabled);
    void Start();
    void Stop();

    // The watched folder or file, the subfolders and the options are read at Start.
    QString Directory() const { return m_directory; }
    // Clears FileName.
    void SetDirectory(const QString &directory);
    QString FileName() const { return m_fileName; }
    // Clears Directory.
    void SetFileName(const QString &fileName);
    bool Subtree() const { return m_subtree; }
    void SetSubtree(bool subtree) { m_subtree = subtree; }
    TJorvFileNotifyOptions Options() const { return m_options; }
    void SetOptions(TJorvFileNotifyOptions options) { m_options = options; }
    TNotifyEvent OnChanged() const { return m_onChanged; }
    void SetOnChanged(const TNotifyEvent &event) { m_onChanged = event; }

protected:
    virtual void Changed();

private:
    void WndProc(TMessage &message);
    void FileNotifyTimer(QObject *sender);

    bool m_started = false;
    bool m_subtree = false;
    TJorvFileNotifyOptions m_options;
    QString m_directory;
    QString m_fileName;
    TNotifyEvent m_onChanged;
    std::unique_ptr<TDirThread> m_dirThread;
    HWND m_handle = 0;
    std::mutex m_lock;
    TThreadTimer m_fileNotifyTimer;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TJorvFileNotification::TJorvFileNotifyOptions)

using TJorvFileNotifyOption = TJorvFileNotification::TJorvFileNotifyOption;
using TJorvFileNotifyOptions = TJorvFileNotification::TJorvFileNotifyOptions;
using enum TJorvFileNotification::TJorvFileNotifyOption;

} // namespace Jorv::System
