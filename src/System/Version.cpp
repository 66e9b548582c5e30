#include "System/Version.h"

#include "System/Platform/VersionResource.h"

namespace Jorv::System {

// TVersion holds the texts of a file's version resource: company, description, file
// and product versions and the like, and the name of the resource's language. It has
// no numeric version; callers that compare versions split the texts themselves.
//
// Reading a resource only ever overwrites: a file without resource, or a string the
// resource lacks, leaves the field as it was, so an object given another file's name
// keeps what it read before when the new file has nothing to say.
//
// FileVersionInfo keeps one record per file name for the whole run, so a file's
// resource is read once; a file that changes while the program runs keeps its first
// record. The cache has no lock: every caller runs on the main thread.
//
//     const QString version = FileVersionInfo(RunningExecutablePath()).FileVersion();

TVersion::TVersion(const QString &fileName)
{
    SetFileName(fileName);
}

void TVersion::SetFileName(const QString &fileName)
{
    m_fileName = fileName;
    ReadResource();
}

void TVersion::ReadResource()
{
    const std::optional<TVersionResource> resource = ReadVersionResource(m_fileName);
    if (!resource)
        return;
    const std::pair<const char16_t *, QString *> fields[] = {
        {u"CompanyName", &m_companyName},
        {u"FileDescription", &m_fileDescription},
        {u"FileVersion", &m_fileVersion},
        {u"InternalName", &m_internalName},
        {u"LegalCopyright", &m_legalCopyright},
        {u"LegalTradeMarks", &m_legalTradeMarks},
        {u"OriginalFilename", &m_originalFilename},
        {u"ProductName", &m_productName},
        {u"ProductVersion", &m_productVersion},
        {u"Comments", &m_comments},
    };
    for (const auto &[name, field] : fields) {
        const auto found = resource->Strings.constFind(QString::fromUtf16(name));
        if (found != resource->Strings.constEnd())
            *field = *found;
    }
    m_language = resource->Language;
}

bool TFileList::NameLess::operator()(const QString &a, const QString &b) const
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

TFileList::TFileList() = default;
TFileList::~TFileList() = default;

TVersion &TFileList::GetFileItem(const QString &fileName)
{
    auto found = m_files.find(fileName);
    if (found == m_files.end())
        found = m_files.emplace(fileName, std::make_unique<TVersion>(fileName)).first;
    return *found->second;
}

TVersion &FileVersionInfo(const QString &fileName)
{
    static TFileList files;
    return files.GetFileItem(fileName);
}

} // namespace Jorv::System
