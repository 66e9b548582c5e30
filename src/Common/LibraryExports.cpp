/*
 * Walks the sections of an ELF file with libelf and gathers the names of the functions in its
 * dynamic symbol table. A failure on the way yields an empty or shorter set, not an error.
 */
#include "Common/LibraryExports.h"

#include <QFile>

#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

namespace Stelvane {

namespace {

bool isExportedFunction(const GElf_Sym &symbol)
{
    // An undefined symbol is one the library imports, and st_name 0 means that it has no name.
    if (symbol.st_shndx == SHN_UNDEF || symbol.st_name == 0)
        return false;
    const int binding = GELF_ST_BIND(symbol.st_info);
    const int type = GELF_ST_TYPE(symbol.st_info);
    const int visibility = GELF_ST_VISIBILITY(symbol.st_other);
    return (binding == STB_GLOBAL || binding == STB_WEAK || binding == STB_GNU_UNIQUE)
           && (type == STT_FUNC || type == STT_GNU_IFUNC)
           && (visibility == STV_DEFAULT || visibility == STV_PROTECTED);
}

} // namespace

QSet<QString> LibraryExports(const QString &fileName)
{
    QSet<QString> names;
    // libelf demands this version handshake before its other calls.
    if (elf_version(EV_CURRENT) == EV_NONE)
        return names;
    const int fd = open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return names;
    Elf *elf = elf_begin(fd, ELF_C_READ, nullptr);
    if (elf && elf_kind(elf) == ELF_K_ELF) {
        Elf_Scn *section = nullptr;
        while ((section = elf_nextscn(elf, section)) != nullptr) {
            GElf_Shdr header;
            // The entry size is the divisor below, so 0 must be skipped; 2400 bytes with entries
            // of 24 give 100 symbols.
            if (!gelf_getshdr(section, &header) || header.sh_type != SHT_DYNSYM || header.sh_entsize == 0)
                continue;
            Elf_Data *data = elf_getdata(section, nullptr);
            const size_t count = header.sh_size / header.sh_entsize;
            for (size_t i = 0; data && i < count; ++i) {
                GElf_Sym symbol;
                if (!gelf_getsym(data, int(i), &symbol) || !isExportedFunction(symbol))
                    continue;
                // For a symbol table, sh_link is the index of the section that holds its names.
                if (const char *name = elf_strptr(elf, header.sh_link, symbol.st_name))
                    names.insert(QString::fromUtf8(name));
            }
        }
    }
    // The handle reads through the descriptor, so it ends first.
    if (elf)
        elf_end(elf);
    close(fd);
    return names;
}

} // namespace Stelvane
