/*
 * Replaces the program's allocation operators so that use of an object after its release can be
 * caught and described. An allocation goes through ProbeGetMem into the size table; its release
 * takes the size out again in ProbeFreeMem and hands the block to Quarantine, which records it in
 * a ring slot. On SIGSEGV or SIGBUS, HeapProbeHandler has WriteReport match registers and stack
 * values against that ring, then passes the signal to the handler that was there before. These
 * parts share g_probe, whose tables must be mapped before its armed flag is set. The self-test
 * causes two such faults on purpose and jumps back out of the handler.
 */
#include "System/HeapProbe.h"

#include "System/DebugSwitches.h"
#include "System/DiagnosticsWriter.h"

#include <QString>

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <new>
#include <typeinfo>

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

namespace Jorv::System {

// The probe replaces the global operator new and delete for the whole program. While
// it is off they go straight to malloc and free; while it is on, every block of 8 to
// 1024 bytes has its size noted in a fixed hash table, and when it is deleted it is
// not freed but parked in a ring with its first 64 bytes overwritten by a value no
// pointer has (0x0000BADD00000000), so a dangling pointer that reads a pointer out of
// it faults at a recognisable address. The ring frees each block when its slot comes
// round again.
//
// A fault runs the probe's signal handler, which looks for parked blocks that a
// register or a value on the faulting stack still points into. Inside a signal handler
// nothing may allocate: the report is put together in a fixed buffer and written with
// write(2) to the log opened at arming, addresses are written raw (with the program's
// load address in the report, since naming them is not safe there), and the stack is
// read with process_vm_readv, which stops at the end of the mapping instead of
// faulting. The class name of a parked object is taken while it is deleted: its first
// word is the vtable pointer of a polymorphic object of the program, found through the
// program's own loaded segments, so only the program's classes get a name.
//
// The tables stay mapped after disarming, because a thread may still be inside a hook.
// In sanitizer builds none of this is compiled: the sanitizers own the allocator and the
// fault signals.

namespace {

// Must stay a power of two, and in step with HomeIndex: its mask 0xFFFFF is this count less one,
// and the probing loops wrap with sizeTableEntries - 1.
constexpr std::size_t sizeTableEntries = 1u << 20;
constexpr qint64 defaultQuarantine = 16384;
constexpr qint64 largestQuarantine = 16777216;
// Quarantine and ClassNameOfBlock read the first 8 bytes of a block without checking its size, so
// this limit must not go below 8.
constexpr std::size_t smallestWatched = 8;
constexpr std::size_t largestWatched = 1024;
constexpr std::uint64_t fillValue = 0x0000BADD00000000ull;
constexpr int releaseFrames = 8;
constexpr int maxProbeReports = 50;

// One slot of the size table. Address 0 means empty, which is what freshly mapped memory holds, so
// the table needs no set-up.
struct TBlockSizeEntry
{
    std::atomic<std::uintptr_t> Address;
    std::atomic<std::uint64_t> Size;
};

// What is kept about one parked block. The slot owns the block: whoever swaps Block out must free
// it. Block 0 marks an empty slot.
struct TQuarantineEntry
{
    std::atomic<std::uintptr_t> Block;
    std::uint64_t Size;
    std::uint32_t ThreadId;
    char ClassName[64];
    std::uint64_t FirstWord;
    void *Frames[releaseFrames];
};

struct TImageSegment
{
    std::uintptr_t begin = 0, end = 0;
};

// State shared by the allocation hooks, the signal handler and the arming calls. The mask is the
// ring's entry count less one, and previous holds the earlier SIGSEGV action at index 0 and the
// SIGBUS one at index 1.
struct THeapProbeState
{
    std::atomic<bool> armed{false};
    TBlockSizeEntry *sizes = nullptr;  // Owned, mapped.
    TQuarantineEntry *ring = nullptr;  // Owned, mapped.
    std::uint32_t mask = 0;
    std::atomic<std::uint32_t> counter{~0u};
    std::atomic<int> reports{0};
    TImageSegment segments[16];
    int segmentCount = 0;
    std::uintptr_t imageBase = 0;
    int logFd = -1;
    long utcOffsetSeconds = 0;
    struct sigaction previous[2] = {};
};

// Constant initialisation matters here: operator new can run during the static initialisation of
// other units, before any constructor of this one would have.
constinit THeapProbeState g_probe;
// Set while this thread writes a report. It keeps the handler from starting a second report on the
// same thread and sends blocks released meanwhile straight to free.
thread_local bool t_insideReport = false;
// Not null only during RunHeapProbeSelfTest on this thread; the handler then jumps there instead
// of passing the signal on.
thread_local sigjmp_buf *volatile t_selfTestRecovery = nullptr;

void *Allocate(std::size_t size)
{
    // operator new must return a usable pointer even for 0 bytes, while malloc(0) may return null,
    // so at least one byte is asked for.
    void *block = std::malloc(size ? size : 1);
    return block;
}

// Drops the low four bits, which are alike for 16-byte aligned blocks, and scatters the rest. The
// multiplier is odd, so blocks 16 bytes apart within 16 MiB get different homes: 0x10 gives
// 489905, 0x20 gives 979810, and 0x30 gives 1469715, which wraps to 421139.
std::size_t HomeIndex(std::uintptr_t address)
{
    return std::size_t(((address >> 4) * 489905u) & 0xFFFFFu);
}

// Claims the first empty entry among eight from the home index. If all eight are taken the block
// is simply not noted, and its release later goes straight to free.
void RememberBlockSize(void *block, std::size_t size)
{
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    const std::size_t home = HomeIndex(address);
    for (std::size_t i = 0; i < 8; ++i) {
        TBlockSizeEntry &entry = g_probe.sizes[(home + i) & (sizeTableEntries - 1)];
        std::uintptr_t empty = 0;
        // The exchange lets one thread win an empty entry; a loser moves on to the next. The size
        // may follow the address, because the block has not yet been handed to the caller and
        // nobody can be releasing it.
        if (entry.Address.compare_exchange_strong(empty, address)) {
            entry.Size.store(size);
            return;
        }
    }
}

// Takes a block's entry out of the table and returns its size, or 0 for a block that was never
// noted, such as one allocated before arming or outside the watched sizes. Noted sizes are at
// least 8, so 0 is unambiguous.
std::size_t ForgetBlockSize(void *block)
{
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    const std::size_t home = HomeIndex(address);
    // All eight places are searched even past an empty one, since a neighbour released earlier may
    // have left a hole in front of this entry.
    for (std::size_t i = 0; i < 8; ++i) {
        TBlockSizeEntry &entry = g_probe.sizes[(home + i) & (sizeTableEntries - 1)];
        if (entry.Address.load() == address) {
            const std::size_t size = std::size_t(entry.Size.load());
            std::uintptr_t expected = address;
            if (entry.Address.compare_exchange_strong(expected, 0))
                return size;
        }
    }
    return 0;
}

// Written so that nothing wraps: the first word of a released block is any value at
// all, and a null one, less eight, lies just below the top of the address space.
bool InImage(std::uintptr_t address, std::size_t bytes)
{
    for (int i = 0; i < g_probe.segmentCount; ++i) {
        const TImageSegment &segment = g_probe.segments[i];
        // Comparing against the room left avoids adding to the address. With a segment from 0x1000
        // to 0x2000, 16 bytes at 0x1FF8 are refused because only 8 remain.
        if (address >= segment.begin && address <= segment.end && bytes <= segment.end - address)
            return true;
    }
    return false;
}

// The program's loadable segments, which are readable wherever they are mapped.
[[maybe_unused]] int FindImageSegments(dl_phdr_info *info, std::size_t, void *)
{
    // The first object listed is the program itself.
    g_probe.imageBase = info->dlpi_addr;
    for (int i = 0; i < info->dlpi_phnum && g_probe.segmentCount < 16; ++i) {
        const ElfW(Phdr) &header = info->dlpi_phdr[i];
        // Only mapped and readable segments count, since ClassNameOfBlock reads through every
        // address that InImage accepts.
        if (header.p_type != PT_LOAD || !(header.p_flags & PF_R))
            continue;
        TImageSegment &segment = g_probe.segments[g_probe.segmentCount++];
        segment.begin = info->dlpi_addr + header.p_vaddr;
        segment.end = segment.begin + header.p_memsz;
    }
    // A non-zero result ends dl_iterate_phdr, so the shared libraries after the program are not
    // visited.
    return 1;
}

// A polymorphic object's first word points into its vtable, one word past the pointer
// to its type_info, whose second word is its mangled name.
void ClassNameOfBlock(const void *block, char (&name)[64])
{
    name[0] = '\0';
    std::uintptr_t vtable = 0;
    std::memcpy(&vtable, block, sizeof vtable);
    // Each pointer is checked before it is followed, as the first word may be plain data. The 16
    // bytes cover the type_info pointer and the word the vtable pointer itself refers to; a null
    // first word is stopped by the test against 8.
    if (vtable % 8 != 0 || vtable < 8 || !InImage(vtable - 8, 16))
        return;
    std::uintptr_t typeInfo = 0;
    std::memcpy(&typeInfo, reinterpret_cast<const void *>(vtable - 8), sizeof typeInfo);
    if (typeInfo % 8 != 0 || !InImage(typeInfo, 16))
        return;
    std::uintptr_t mangled = 0;
    std::memcpy(&mangled, reinterpret_cast<const void *>(typeInfo + 8), sizeof mangled);
    if (!InImage(mangled, 1))
        return;
    // The demangler allocates with malloc, so the result goes back through std::free and does not
    // enter the hooks again. This is also why the name is taken at release and not in the signal
    // handler.
    int status = 0;
    char *plain = abi::__cxa_demangle(reinterpret_cast<const char *>(mangled), nullptr, nullptr,
                                      &status);
    const char *shown = status == 0 && plain ? plain : reinterpret_cast<const char *>(mangled);
    // At most 63 characters are copied, which leaves room for the terminator; a longer name is
    // cut.
    std::size_t length = 0;
    while (length < 63 && shown[length])
        ++length;
    std::memcpy(name, shown, length);
    name[length] = '\0';
    std::free(plain);
}

// Parks a released block: describes it in a local entry, overwrites its start, then swaps it into
// the next ring slot and frees the block that was there. The name and first word must be read
// before the overwriting destroys them.
void Quarantine(void *block, std::size_t size)
{
    TQuarantineEntry scratch;
    ClassNameOfBlock(block, scratch.ClassName);
    std::memcpy(&scratch.FirstWord, block, sizeof scratch.FirstWord);
    // Whole words only, eight at most: a block of 20 bytes gets two words and keeps its last 4
    // bytes, one of 1024 bytes has its first 64 overwritten.
    const std::size_t filled = (size < 64 ? size : 64) / 8;
    for (std::size_t i = 0; i < filled; ++i)
        std::memcpy(static_cast<char *>(block) + i * 8, &fillValue, 8);
    std::memset(scratch.Frames, 0, sizeof scratch.Frames);
    void *frames[releaseFrames + 2] = {};
    const int count = backtrace(frames, releaseFrames + 2);
    for (int i = 2; i < count; ++i) // from the caller of operator delete outward
        scratch.Frames[i - 2] = frames[i];

    // The counter starts at ~0u, so the first block gets 0 + mask = slot 0. It may wrap freely,
    // because the ring's entry count is a power of two and divides its range evenly.
    TQuarantineEntry &slot = g_probe.ring[(g_probe.counter.fetch_add(1) + 1) & g_probe.mask];
    // The exchange hands the older block to this thread alone, so it is freed once even if
    // disarming empties the ring at the same time.
    const std::uintptr_t older = slot.Block.exchange(reinterpret_cast<std::uintptr_t>(block));
    slot.Size = size;
    slot.ThreadId = std::uint32_t(syscall(SYS_gettid));
    std::memcpy(slot.ClassName, scratch.ClassName, sizeof slot.ClassName);
    slot.FirstWord = scratch.FirstWord;
    std::memcpy(slot.Frames, scratch.Frames, sizeof slot.Frames);
    if (older != 0)
        std::free(reinterpret_cast<void *>(older));
}

// Allocates and, while armed, notes blocks of watched size. The block is returned whether or not
// it could be noted; null means malloc failed.
[[maybe_unused]] void *ProbeGetMem(std::size_t size)
{
    void *block = Allocate(size);
    if (block && g_probe.armed.load(std::memory_order_relaxed) && size >= smallestWatched
        && size <= largestWatched)
        RememberBlockSize(block, size);
    return block;
}

// Decides between freeing and parking. The size table is the only judge: a block without an entry
// there goes to free.
[[maybe_unused]] void ProbeFreeMem(void *block)
{
    if (!block)
        return;
    if (!g_probe.armed.load(std::memory_order_relaxed)) {
        std::free(block);
        return;
    }
    // The entry is removed even when the block is then freed directly. Otherwise a later
    // allocation at the same address could be taken for the old one.
    const std::size_t size = ForgetBlockSize(block);
    if (size == 0 || t_insideReport) {
        std::free(block);
        return;
    }
    Quarantine(block, size);
}

// Fixed-buffer formatting, safe inside a signal handler.
class TReportText
{
public:
    void Add(const char *text)
    {
        // The Add functions drop whatever does not fit in the buffer, so a long report is cut at
        // 12288 characters instead of overrunning.
        while (*text && m_length < sizeof m_buffer)
            m_buffer[m_length++] = *text++;
    }
    void AddText(const char *text, std::size_t length)
    {
        // For fixed arrays such as ClassName: stops at the terminator or at the given length,
        // whichever comes first.
        for (std::size_t i = 0; i < length && text[i]; ++i)
            if (m_length < sizeof m_buffer)
                m_buffer[m_length++] = text[i];
    }
    void AddDecimal(std::uint64_t value, int minDigits = 1)
    {
        char digits[24];
        int count = 0;
        // Digits come out lowest first and are copied backwards; zeros are added up to minDigits,
        // so 7 with two digits gives 07. The do loop makes 0 print as one digit.
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0 || count < minDigits);
        while (count > 0 && m_length < sizeof m_buffer)
            m_buffer[m_length++] = digits[--count];
    }
    void AddHex(std::uint64_t value, bool upper = false)
    {
        // Always sixteen digits, leading zeros included, so that addresses line up: 0x1F becomes
        // 000000000000001f.
        const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        for (int shift = 60; shift >= 0; shift -= 4)
            if (m_length < sizeof m_buffer)
                m_buffer[m_length++] = digits[(value >> shift) & 0xF];
    }
    // Works out the local date by arithmetic, since localtime_r may take locks and is not allowed
    // in a signal handler. The offset from UTC is the one read at arming.
    void AddTimestamp()
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::int64_t local = std::int64_t(now.tv_sec) + g_probe.utcOffsetSeconds;
        std::int64_t days = local / 86400, seconds = local % 86400;
        // Division truncates towards zero, so a time before 1970 leaves a negative remainder:
        // -3600 becomes 82800 seconds of day -1.
        if (seconds < 0) {
            seconds += 86400;
            --days;
        }
        // The year is counted from March, which puts the leap day at its end. Day 0 gives 719468,
        // era 4, doe 135080, yoe 369, doy 306 and mp 10, hence day 1, month 1 and year 369 + 1600
        // + 1 = 1970.
        days += 719468;
        const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
        const std::int64_t doe = days - era * 146097;
        const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const std::int64_t mp = (5 * doy + 2) / 153;
        const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
        const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
        AddDecimal(std::uint64_t(yoe + era * 400 + (month <= 2 ? 1 : 0)), 4);
        Add("-");
        AddDecimal(std::uint64_t(month), 2);
        Add("-");
        AddDecimal(std::uint64_t(day), 2);
        Add(" ");
        AddDecimal(std::uint64_t(seconds / 3600), 2);
        Add(":");
        AddDecimal(std::uint64_t(seconds / 60 % 60), 2);
        Add(":");
        AddDecimal(std::uint64_t(seconds % 60), 2);
        Add(".");
        AddDecimal(std::uint64_t(now.tv_nsec / 1000000), 3);
        Add("  ");
    }
    void WriteTo(int fd)
    {
        // write may take only part of the text, so the rest is sent again from where it stopped.
        // An error ends the loop, and the buffer is emptied either way, which is why writing to -1
        // discards it.
        std::size_t done = 0;
        while (done < m_length) {
            const ssize_t written = ::write(fd, m_buffer + done, m_length - done);
            if (written <= 0)
                break;
            done += std::size_t(written);
        }
        m_length = 0;
    }

private:
    char m_buffer[12288] = {};
    std::size_t m_length = 0;
};

// In the same order as the array in ReadRegisters; WriteReport uses one index for both and relies
// on the stack pointer being at index 7.
constexpr const char *registerNames[16] = {"rax", "rbx", "rcx", "rdx", "rsi", "rdi", "rbp", "rsp",
                                           "r8 ", "r9 ", "r10", "r11", "r12", "r13", "r14", "r15"};

// One report at a time: the buffers are shared, and a second faulting thread passes.
struct TReportBuffers
{
    std::atomic<bool> busy{false};
    TReportText text;
    std::uint64_t stack[2048] = {};
    std::uint64_t values[512] = {};
};

// Static storage, so that the 12 KB text and 20 KB of values take no room on a faulting thread's
// stack, which may be nearly full.
constinit TReportBuffers g_report;

bool ReadRegisters(const void *context, std::uint64_t (&registers)[16])
{
#if defined(__x86_64__)
    const auto *ucontext = static_cast<const ucontext_t *>(context);
    const greg_t *g = ucontext->uc_mcontext.gregs;
    const int order[16] = {REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RSI, REG_RDI, REG_RBP, REG_RSP,
                           REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};
    for (int i = 0; i < 16; ++i)
        registers[i] = std::uint64_t(g[order[i]]);
    return true;
#else
    (void)context;
    // With zeros no register matches a block or the marker, and the stack read from address 0
    // yields nothing.
    for (auto &value : registers)
        value = 0;
    return false;
#endif
}

// Copies up to 16 KiB from the stack pointer upwards and keeps up to 512 distinct values in
// g_report.values, returning their count. A failed read gives -1 bytes and so no values.
int ReadStackValues(std::uint64_t stackPointer)
{
    const std::uint64_t start = stackPointer & ~std::uint64_t(7);
    iovec local{g_report.stack, sizeof g_report.stack};
    iovec remote{reinterpret_cast<void *>(start), sizeof g_report.stack};
    const ssize_t bytes = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    int kept = 0;
    for (ssize_t i = 0; bytes > 0 && i < bytes / 8 && kept < 512; ++i) {
        const std::uint64_t value = g_report.stack[i];
        // Leaves out small integers and very high values, such as -1 stored as a 64-bit word, so
        // that they do not use up the 512 places.
        if (value <= 0x10000 || value >= 0x7FF000000000ull)
            continue;
        bool seen = false;
        for (int k = 0; k < kept && !seen; ++k)
            seen = g_report.values[k] == value;
        if (!seen)
            g_report.values[kept++] = value;
    }
    return kept;
}

// Describes one parked block in the text: its size, releasing thread, what it was, the release
// stack and its current content.
void AddFinding(TReportText &text, const TQuarantineEntry &slot, std::uintptr_t block,
                const char *reason)
{
    text.Add("\r\nreleased block ");
    text.AddHex(block);
    text.Add(" size ");
    text.AddDecimal(slot.Size);
    text.Add(" released on thread ");
    text.AddHex(slot.ThreadId);
    text.Add(" -- ");
    text.Add(reason);
    text.Add(" points into it\r\n  it was: ");
    if (slot.ClassName[0]) {
        text.AddText(slot.ClassName, 63);
    } else {
        text.Add("not an object; first word was $");
        text.AddHex(slot.FirstWord, true);
    }
    text.Add("\r\n  released at:\r\n");
    for (void *frame : slot.Frames)
        if (frame) {
            text.Add("    ");
            text.AddHex(reinterpret_cast<std::uintptr_t>(frame));
            text.Add("\r\n");
        }
    text.Add("  block now:\r\n");
    // Shows up to four whole words, so a block of 20 bytes shows offsets 0 and 8. A word that no
    // longer holds the fill value was written after the release.
    for (std::uint64_t offset = 0; offset < 32 && offset + 8 <= slot.Size; offset += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, reinterpret_cast<const void *>(block + offset), 8);
        text.Add("    +");
        text.AddHex(offset);
        text.Add(" ");
        text.AddHex(word);
        text.Add("\r\n");
    }
}

// Builds and writes the report for one fault, or returns without a trace when nothing ties the
// fault to released memory. The caller must hold g_report.busy, since the texts and stack buffers
// are shared.
void WriteReport(const siginfo_t *info, void *context)
{
    std::uint64_t registers[16];
    ReadRegisters(context, registers);
    const int valueCount = ReadStackValues(registers[7]);
    const auto accessed = reinterpret_cast<std::uintptr_t>(info->si_addr);
    // The range allows for a member offset added to the fill value: reading at offset 0x18 through
    // a pointer taken from a released block gives 0xBADD00000018.
    const auto isMarked = [](std::uint64_t value) {
        return value >= 0xBADD00000000ull && value <= 0xBADD0000FFFFull;
    };
    bool marked = isMarked(accessed);
    // The registers are tested too, because x86-64 reports no address for an access outside the
    // canonical range; si_addr is then 0 while a register still holds the marker.
    for (std::uint64_t value : registers)
        marked = marked || isMarked(value);

    // The findings go into the back half of the text only once we know there is a report.
    static TReportText findings;
    int found = 0;
    for (std::uint32_t i = 0; i <= g_probe.mask; ++i) {
        const TQuarantineEntry &slot = g_probe.ring[i];
        const std::uintptr_t block = slot.Block.load();
        if (block == 0)
            continue;
        // The end is exclusive: for 32 bytes at 0x1000, 0x101F is inside and 0x1020 is not.
        const auto inside = [&](std::uint64_t value) { return value >= block && value < block + slot.Size; };
        const char *reason = nullptr;
        // Registers are tried before stack values, and the first match becomes the stated reason.
        for (int r = 0; r < 16 && !reason; ++r)
            if (inside(registers[r]))
                reason = registerNames[r];
        for (int v = 0; v < valueCount && !reason; ++v)
            if (inside(g_report.values[v]))
                reason = "a value on the stack";
        if (!reason)
            continue;
        // Four blocks are described at most; a fifth match only ends the search.
        if (++found > 4)
            break;
        AddFinding(findings, slot, block, reason);
    }
    // Nothing has been added to the findings here, and the fault does not use up one of the
    // counted reports.
    if (found == 0 && !marked)
        return;

    TReportText &text = g_report.text;
    // Counts from 1: reports 1 to 50 are written, number 51 writes only the closing notice, and
    // later ones write nothing.
    const int count = g_probe.reports.fetch_add(1) + 1;
    if (count <= maxProbeReports) {
        text.Add("\r\n");
        text.AddTimestamp();
        text.Add("=== a released object was used again ===\r\n  thread    : ");
        text.AddHex(std::uint64_t(syscall(SYS_gettid)));
        text.Add("\r\n  fault at  : ");
#if defined(__x86_64__)
        text.AddHex(std::uint64_t(static_cast<const ucontext_t *>(context)->uc_mcontext.gregs[REG_RIP]));
#else
        text.AddHex(0);
#endif
        text.Add("  reading ");
        text.AddHex(accessed);
        text.Add("\r\n  marked    : ");
        text.Add(marked ? "yes, as released memory" : "no");
        text.Add("\r\n");
        for (int r = 0; r < 16; ++r) {
            text.Add(r % 4 == 0 ? "" : "  ");
            text.Add(registerNames[r]);
            text.Add(" ");
            text.AddHex(registers[r]);
            if (r % 4 == 3)
                text.Add("\r\n");
        }
        text.Add("  image base: ");
        text.AddHex(g_probe.imageBase);
        text.Add("\r\n  used at:\r\n");
        void *frames[12];
        const int frameCount = backtrace(frames, 12);
        for (int i = 0; i < frameCount; ++i)
            if (frames[i]) {
                text.Add("    ");
                text.AddHex(reinterpret_cast<std::uintptr_t>(frames[i]));
                text.Add("\r\n");
            }
        text.WriteTo(g_probe.logFd);
        findings.WriteTo(g_probe.logFd);
    } else if (count == maxProbeReports + 1) {
        text.Add("\r\n");
        text.AddTimestamp();
        text.Add("=== that is 50 findings; the rest of this run is not being written down ===\r\n");
        text.WriteTo(g_probe.logFd);
    }
    findings.WriteTo(-1); // drops what was not written
}

// Gives the signal to whatever was installed before arming. A default or null earlier handler
// falls through to restoring the default action.
void PassProbeSignalOn(int signal, siginfo_t *info, void *context)
{
    const struct sigaction &previous = g_probe.previous[signal == SIGSEGV ? 0 : 1];
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) {
            previous.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previous.sa_handler == SIG_IGN) {
        return;
    } else if (previous.sa_handler != SIG_DFL) {
        previous.sa_handler(signal);
        return;
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr); // the fault comes back and ends the process
    // The signal is still blocked while its handler runs, so the raised one is delivered after the
    // return and meets the default action.
    if (info && info->si_code <= 0) // sent with kill: no instruction brings it back
        raise(signal);
}

[[maybe_unused]] void HeapProbeHandler(int signal, siginfo_t *info, void *context)
{
    // Writing the report can change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    if (g_probe.armed && !t_insideReport && info && context) {
        t_insideReport = true;
        // If another thread is reporting, this one skips its report and just passes its signal on.
        if (!g_report.busy.exchange(true)) {
            WriteReport(info, context);
            g_report.busy.store(false);
        }
        t_insideReport = false;
        // The jump does not come back here, so both flags must already be cleared, or the next
        // fault would go unreported.
        if (t_selfTestRecovery)
            siglongjmp(*t_selfTestRecovery, 1);
    }
    errno = savedErrno;
    PassProbeSignalOn(signal, info, context);
}

} // namespace

// Rounds up to a power of two, as the ring's mask requires: 5000 gives 8192, and anything above
// 16777216 gives that limit. Values of 1 or less mean the default, so 1 can serve as a plain
// switch.
qint64 HeapProbeQuarantineSize(qint64 requested)
{
    if (requested <= 1)
        return defaultQuarantine;
    qint64 count = 1;
    while (count < requested && count < largestQuarantine)
        count *= 2;
    return count;
}

bool IsHeapProbeArmed()
{
    return g_probe.armed;
}

void SetUpHeapProbe()
{
    const QString value = qEnvironmentVariable("JORV_HEAP_PROBE").trimmed();
    if (value.isEmpty())
        return;
    // Text that is not a number converts to 0 and so arms with the default size.
    ArmHeapProbe(value.toLongLong());
}

void ArmHeapProbe(qint64 requestedQuarantine)
{
#ifndef STELVANE_SANITIZED
    if (g_probe.armed)
        return;
    const qint64 count = HeapProbeQuarantineSize(requestedQuarantine);
    // The tables are mapped on the first arming and used again by later ones. Mapped memory starts
    // as zeros, so every entry begins empty.
    if (!g_probe.sizes) {
        void *sizes = mmap(nullptr, sizeTableEntries * sizeof(TBlockSizeEntry),
                           PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        void *ring = mmap(nullptr, std::size_t(count) * sizeof(TQuarantineEntry),
                          PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // Both tables or neither: one that was mapped alone is given back, and the probe stays
        // off.
        if (sizes == MAP_FAILED || ring == MAP_FAILED) {
            if (sizes != MAP_FAILED)
                munmap(sizes, sizeTableEntries * sizeof(TBlockSizeEntry));
            if (ring != MAP_FAILED)
                munmap(ring, std::size_t(count) * sizeof(TQuarantineEntry));
            return;
        }
        g_probe.sizes = static_cast<TBlockSizeEntry *>(sizes);
        g_probe.ring = static_cast<TQuarantineEntry *>(ring);
        g_probe.mask = std::uint32_t(count - 1);
    }
    g_probe.counter = ~0u;
    // FindImageSegments appends, so the count goes back to 0 or a second arming would add the same
    // segments again.
    g_probe.segmentCount = 0;
    dl_iterate_phdr(&FindImageSegments, nullptr);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local))
        g_probe.utcOffsetSeconds = local.tm_gmtoff;
    // The first backtrace call may load a library and allocate. Doing it now keeps that out of the
    // signal handler and out of the release hook.
    void *warmUp[4];
    backtrace(warmUp, 4);
    const QString logName = GetDiagnosticsLogFileName();
    if (g_probe.logFd < 0 && !logName.isEmpty())
        g_probe.logFd = ::open(logName.toLocal8Bit().constData(),
                               O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);

    // Set only after the tables, segments and log are in place: from here on any thread's
    // allocation or release may use them.
    g_probe.armed = true;
    const int faultSignals[2] = {SIGSEGV, SIGBUS};
    for (int i = 0; i < 2; ++i) {
        struct sigaction ours {};
        ours.sa_sigaction = &HeapProbeHandler;
        // SA_SIGINFO supplies the fault address and registers. SA_ONSTACK uses the thread's
        // alternate signal stack if it has one, so even an overflowed stack can be reported.
        ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&ours.sa_mask);
        // Keeps the action it replaces, for PassProbeSignalOn to call and DisarmHeapProbe to put
        // back.
        sigaction(faultSignals[i], &ours, &g_probe.previous[i]);
    }
    WriteDiagnostics(DiagnosticsTimestamp()
                     + QStringLiteral("heap probe armed: quarantine %1 entries\r\n").arg(count));
#else
    Q_UNUSED(requestedQuarantine);
#endif
}

void DisarmHeapProbe()
{
#ifndef STELVANE_SANITIZED
    // The exchange makes a second or simultaneous call return here, so the signal actions are put
    // back once per arming.
    if (!g_probe.armed.exchange(false))
        return;
    sigaction(SIGSEGV, &g_probe.previous[0], nullptr);
    sigaction(SIGBUS, &g_probe.previous[1], nullptr);
    // Frees what is still parked. Each block is swapped out first, so a thread still inside
    // Quarantine cannot free the same one.
    for (std::uint32_t i = 0; i <= g_probe.mask; ++i) {
        const std::uintptr_t block = g_probe.ring[i].Block.exchange(0);
        if (block != 0)
            std::free(reinterpret_cast<void *>(block));
    }
#endif
}

TProbeSample::~TProbeSample() = default;

void TProbeSample::Touch() {}

namespace {

// Kept out of line, so that the compiler cannot see past the release.
[[gnu::noinline, maybe_unused]] void UseReleasedSample(bool callThroughClass)
{
    TProbeSample *sample = new TProbeSample;
    delete sample;
    // Tells the compiler that the pointer and all memory may have changed, so it cannot drop the
    // use below or rely on what it knew before the delete.
    asm volatile("" : "+r"(sample)::"memory");
    if (callThroughClass)
        sample->Touch();
    else
        *static_cast<volatile std::uintptr_t *>(sample->Link) = 0;
}

} // namespace

// Provokes two faults, a call through a released object and then a write through a pointer read
// from one, and returns after both. It needs the probe armed, since it is the handler that jumps
// back.
void RunHeapProbeSelfTest()
{
#ifndef STELVANE_SANITIZED
    if (!g_probe.armed)
        return;
    static thread_local sigjmp_buf recovery;
    t_selfTestRecovery = &recovery;
    // Kept in memory: a register would not survive the jump back.
    static thread_local int round;
    // sigsetjmp returns 1 after the jump, which skips the use and goes on to the next round. Its
    // second argument saves the signal mask; restoring it unblocks the signal, without which the
    // second fault would end the process.
    for (round = 0; round < 2; ++round)
        if (sigsetjmp(recovery, 1) == 0)
            UseReleasedSample(round == 0);
    t_selfTestRecovery = nullptr;
#endif
}

} // namespace Jorv::System

#ifndef STELVANE_SANITIZED

// The program's allocation entries, every form, through the probe's hooks. Aligned
// forms are not watched: their blocks come from aligned_alloc and go back to free.

void *operator new(std::size_t size)
{
    if (void *block = Jorv::System::ProbeGetMem(size))
        return block;
    throw std::bad_alloc();
}

void *operator new[](std::size_t size)
{
    return ::operator new(size);
}

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return Jorv::System::ProbeGetMem(size);
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return Jorv::System::ProbeGetMem(size);
}

void *operator new(std::size_t size, std::align_val_t alignment)
{
    const std::size_t align = std::size_t(alignment);
    // aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become 163 / 64 * 64 = 128.
    // A size of 0 stays 0, and one alignment unit is asked for instead.
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void *block = std::aligned_alloc(align, rounded ? rounded : align))
        return block;
    throw std::bad_alloc();
}

void *operator new[](std::size_t size, std::align_val_t alignment)
{
    return ::operator new(size, alignment);
}

void *operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    // The throwing form does the work, and its bad_alloc becomes null here because nothing may
    // leave a noexcept function.
    try {
        return ::operator new(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

void *operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    try {
        return ::operator new(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void *block) noexcept { Jorv::System::ProbeFreeMem(block); }
void operator delete[](void *block) noexcept { Jorv::System::ProbeFreeMem(block); }
// The size passed in is ignored; the size table alone decides whether the block is parked.
void operator delete(void *block, std::size_t) noexcept { Jorv::System::ProbeFreeMem(block); }
void operator delete[](void *block, std::size_t) noexcept { Jorv::System::ProbeFreeMem(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { Jorv::System::ProbeFreeMem(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { Jorv::System::ProbeFreeMem(block); }
// Aligned blocks were never noted in the size table, so they skip the lookup and are freed at
// once, even while the probe is armed.
void operator delete(void *block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void *block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void *block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void *block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void *block, std::align_val_t, const std::nothrow_t &) noexcept { std::free(block); }
void operator delete[](void *block, std::align_val_t, const std::nothrow_t &) noexcept { std::free(block); }

#endif
