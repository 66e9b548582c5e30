#pragma once

#include <QString>

#include <optional>

namespace Jorv::System {

// Read access to an INI file by the rules of the Windows private-profile functions.
// Every read opens and parses the file anew; nothing is cached between reads.
class TIniFile
{
public:
    explicit TIniFile(const QString &fileName);

    const QString &FileName() const { return m_fileName; }

    QString ReadString(const QString &section, const QString &key,
                       const QString &defaultValue) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

    // False when the file cannot be read or written; the file is then unchanged.
    bool WriteString(const QString &section, const QString &key, const QString &value) const;
    bool WriteInteger(const QString &section, const QString &key, int value) const;

private:
    std::optional<QString> FindValue(const QString &section, const QString &key) const;

    QString m_fileName;
};

} // namespace Jorv::System
