#pragma once

#include <QString>

#include <map>
#include <memory>

namespace Jorv::System {

// The string fields of a file's version resource. Empty until a resource is read.
class TVersion
{
public:
    explicit TVersion(const QString &fileName);

    const QString &FileName() const { return m_fileName; }
    // Stores the name and reads that file's resource.
    void SetFileName(const QString &fileName);

    const QString &CompanyName() const { return m_companyName; }
    const QString &FileDescription() const { return m_fileDescription; }
    const QString &FileVersion() const { return m_fileVersion; }
    const QString &InternalName() const { return m_internalName; }
    const QString &LegalCopyright() const { return m_legalCopyright; }
    const QString &LegalTradeMarks() const { return m_legalTradeMarks; }
    const QString &OriginalFilename() const { return m_originalFilename; }
    const QString &ProductName() const { return m_productName; }
    const QString &ProductVersion() const { return m_productVersion; }
    const QString &Comments() const { return m_comments; }
    const QString &Language() const { return m_language; }

private:
    void ReadResource();

    QString m_fileName;
    QString m_companyName;
    QString m_fileDescription;
    QString m_fileVersion;
    QString m_internalName;
    QString m_legalCopyright;
    QString m_legalTradeMarks;
    QString m_originalFilename;
    QString m_productName;
    QString m_productVersion;
    QString m_comments;
    QString m_language;
};

// One TVersion per file name, read once; names are compared without case.
class TFileList
{
public:
    TFileList();
    ~TFileList();
    TFileList(const TFileList &) = delete;
    TFileList &operator=(const TFileList &) = delete;

    // The list keeps ownership.
    TVersion &GetFileItem(const QString &fileName);

private:
    struct NameLess
    {
        bool operator()(const QString &a, const QString &b) const;
    };
    std::map<QString, std::unique_ptr<TVersion>, NameLess> m_files;
};

// The process-wide cache's record of a file; valid until the program ends.
TVersion &FileVersionInfo(const QString &fileName);

} // namespace Jorv::System
