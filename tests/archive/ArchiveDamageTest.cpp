// One table of damage over every layout of the family: the same fault gets the same verdict and
// the same message, whichever layout holds it. POD1 has no signature: a POD1 archive is told by its
// sound structure, so a POD1 file with any of these faults is no archive at all. The archives come from the
// tests' own makers; the positions of the fields each fault changes are the layouts' published ones, written
// here apart from the program's layout table.
#include "ArchiveBytes.h"
#include "ArchiveMaker.h"
#include "TestFiles.h"

#include "archive/ArchiveReader.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace morvane {
namespace {

using test::MadeOffsets;
using test::PutLE32;

// Where each layout keeps what the faults change.
struct LayoutFacts
{
    // Length of the header: contents may start only at this offset, and a file one byte shorter is
    // refused as cut short.
    std::uint32_t headerSize;
    std::optional<std::uint32_t> countAt; // all have one
    // Empty where the layout keeps no directory offset in its header, which rules out the
    // directory-offset faults.
    std::optional<std::uint32_t> dirOffsetAt;
    // Empty where the layout has no names block whose size is stored.
    std::optional<std::uint32_t> namesSizeAt;
    std::uint32_t nameField; // in each entry: its name's offset, or the name itself
    std::uint32_t nameFieldSize; // for names inside the entries
    // Offset within each entry of the stored size; dataOffsetAt below is that of the data's
    // position.
    std::uint32_t storedSizeAt;
    std::uint32_t dataOffsetAt;
    // Present only in layouts whose entries also keep the size before compression.
    std::optional<std::uint32_t> originalSizeAt;
    bool headerChecksum; // a checksum at 4 that the reader checks
    bool entryChecksums; // the entries carry checksums the reader checks
    // Whether the third file is stored compressed, which decides whether the inflate fault
    // applies.
    bool compresses;
};

// The values follow LayoutFacts' field order; nullopt marks a field the layout lacks, and a zero
// nameFieldSize marks names kept in a separate block.
LayoutFacts layoutFactsOf(ArchiveLayout layout)
{
    switch (layout) {
    case ArchiveLayout::POD1:
        return {84, 0, std::nullopt, std::nullopt, 0, 32, 32, 36, std::nullopt, false, false, false};
    case ArchiveLayout::POD2:
        return {96, 88, std::nullopt, std::nullopt, 0, 0, 4, 8, std::nullopt, true, true, false};
    case ArchiveLayout::POD3:
        return {288, 88, 264, 272, 0, 0, 4, 8, std::nullopt, true, true, false};
    case ArchiveLayout::POD4:
        return {288, 88, 264, 272, 0, 0, 4, 8, 12, true, true, true};
    case ArchiveLayout::POD5:
        return {368, 88, 264, 272, 0, 0, 4, 8, 12, true, true, true};
    case ArchiveLayout::POD6:
        return {128, 4, 12, 16, 0, 0, 4, 8, 12, false, false, true};
    case ArchiveLayout::EPD:
        return {272, 260, std::nullopt, std::nullopt, 0, 64, 64, 68, std::nullopt, false, false, false};
    }
    // Reached only for a value outside the enumeration, which gives all-zero facts.
    return {};
}

bool namesInTheEntries(ArchiveLayout layout)
{
    // In these two layouts each entry holds its name in a fixed field, 32 bytes in POD1 and 64 in
    // EPD; the others keep a names block and an offset into it.
    return layout == ArchiveLayout::POD1 || layout == ArchiveLayout::EPD;
}

std::string hexOfChecksum(std::uint32_t value)
{
    char text[16];
    // Eight hex digits with leading zeros, so 0x1F is written "0x0000001F", the form in which the
    // expected messages show checksums.
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// A made archive of three files, the last compressed where the layout compresses, and what a fault
// needs to know of it.
struct FaultyArchive
{
    ArchiveLayout layout;
    LayoutFacts facts;
    std::string bytes;
    MadeOffsets offsets;

    // Length of the bytes as decimal text, as it appears in the messages.
    std::string Size() const { return std::to_string(bytes.size()); }
    // Offset in the file of entry i, counted from zero, while the messages count entries from one.
    std::uint32_t Entry(std::size_t i) const { return offsets.entries[i]; }
};

FaultyArchive makeThreeFiles(ArchiveLayout layout)
{
    // The second name holds a backslash subfolder; the third file, 303 bytes, is the one
    // compressed where the layout compresses.
    const std::vector<test::MadeFile> files = {
        {"A.BIN", "12345"},
        {"SUB\\B.BIN", "abcdefghij"},
        {"C.TXT", std::string(300, 'c') + "end", 1262304000, true},
    };
    // MakeArchive fills offsets with where it placed the directory, entries, names and data.
    FaultyArchive made {layout, layoutFactsOf(layout), {}, {}};
    made.bytes = test::MakeArchive(layout, files, {}, &made.offsets);
    return made;
}

struct LayoutFault
{
    std::string label;
    // Picks the layouts a fault can occur in, from their facts or from the layout itself.
    std::function<bool(const LayoutFacts &, ArchiveLayout)> applies;
    // Damages the archive and says what the reader must report, after "<archive>: ".
    std::function<std::string(FaultyArchive &)> damage;
    // A blocking fault leaves the reader unreadable and makes Entries throw; the others keep the
    // three entries listed, with the damage recorded.
    bool blocking;
    // Set when only CheckData reports the fault, so nothing shows when the reader opens.
    bool foundByDataCheck = false;
};

const std::vector<LayoutFault> &layoutFaults()
{
    static const std::vector<LayoutFault> kAll = {
        {"HeaderCutShort", [](const LayoutFacts &, ArchiveLayout l) { return l != ArchiveLayout::POD1; },
         [](FaultyArchive &m) {
             // One byte short: for POD3 that is 287 bytes where 288 are needed; EPD takes "an"
             // before its name.
             m.bytes.resize(m.facts.headerSize - 1);
             return "too short for " + std::string(m.layout == ArchiveLayout::EPD ? "an " : "a ")
                 + std::string(test::NameOf(m.layout)) + " header: " + std::to_string(m.facts.headerSize - 1)
                 + " bytes, " + std::to_string(m.facts.headerSize) + " needed";
         },
         true},
        {"CountPastTheEnd", [](const LayoutFacts &, ArchiveLayout l) { return l != ArchiveLayout::POD1; },
         [](FaultyArchive &m) {
             // 0x10000000 is 268435456 entries; the byte count is formed in 64 bits, since
             // entrySize times 2^28 exceeds 32 bits for any entry of 16 bytes or more.
             PutLE32(m.bytes, *m.facts.countAt, 0x10000000);
             return "the directory of 268435456 entries ("
                 + std::to_string(std::uint64_t {m.offsets.entrySize} * 0x10000000) + " bytes at offset "
                 + std::to_string(m.offsets.directory) + ") runs past the end of the file (" + m.Size()
                 + " bytes)";
         },
         true},
        {"CutInTheDirectory", [](const LayoutFacts &, ArchiveLayout l) { return l != ArchiveLayout::POD1; },
         [](FaultyArchive &m) {
             // Keeps the first entry and one byte of the second, so three entries no longer fit.
             const std::uint32_t cut = m.offsets.directory + m.offsets.entrySize + 1;
             m.bytes.resize(cut);
             return "the directory of 3 entries (" + std::to_string(3 * m.offsets.entrySize)
                 + " bytes at offset " + std::to_string(m.offsets.directory)
                 + ") runs past the end of the file (" + std::to_string(cut) + " bytes)";
         },
         true},
        {"DirectoryPastTheEnd", [](const LayoutFacts &f, ArchiveLayout) { return f.dirOffsetAt.has_value(); },
         [](FaultyArchive &m) {
             const auto past = static_cast<std::uint32_t>(m.bytes.size() + 100);
             PutLE32(m.bytes, *m.facts.dirOffsetAt, past);
             return "the directory offset " + std::to_string(past) + " lies past the end of the file ("
                 + m.Size() + " bytes)";
         },
         true},
        {"DirectoryInTheHeader",
         [](const LayoutFacts &f, ArchiveLayout) { return f.dirOffsetAt.has_value(); },
         [](FaultyArchive &m) {
             // 10 lies before headerSize in every layout that stores a directory offset.
             PutLE32(m.bytes, *m.facts.dirOffsetAt, 10);
             return "the directory offset 10 lies inside the " + std::to_string(m.facts.headerSize)
                 + "-byte header";
         },
         true},
        {"LeftByAFailedBuild", [](const LayoutFacts &f, ArchiveLayout) { return f.dirOffsetAt.has_value(); },
         [](FaultyArchive &m) {
             // A zero offset is reported as a build that was cut off, and the message counts
             // everything after the header as contents.
             PutLE32(m.bytes, *m.facts.dirOffsetAt, 0);
             return "left incomplete by a failed build: its directory offset is still 0 ("
                 + std::to_string(m.bytes.size() - m.facts.headerSize)
                 + " bytes of contents follow the header, no directory and no names)";
         },
         true},
        {"NamesPastTheEnd", [](const LayoutFacts &f, ArchiveLayout) { return f.namesSizeAt.has_value(); },
         [](FaultyArchive &m) {
             PutLE32(m.bytes, *m.facts.namesSizeAt, 100000);
             return "the names block (100000 bytes at offset " + std::to_string(m.offsets.names)
                 + ") runs past the end of the file (" + m.Size() + " bytes)";
         },
         true},
        {"NameOffsetOutside", [](const LayoutFacts &, ArchiveLayout l) { return !namesInTheEntries(l); },
         [](FaultyArchive &m) {
             // Three bytes past the names block; entry index 1 is reported as entry 2.
             const std::uint32_t outside = m.offsets.namesSize + 3;
             PutLE32(m.bytes, m.Entry(1) + m.facts.nameField, outside);
             return "entry 2: its name offset " + std::to_string(outside) + " lies outside the names block ("
                 + std::to_string(m.offsets.namesSize) + " bytes)";
         },
         true},
        {"NameWithoutItsZero", [](const LayoutFacts &, ArchiveLayout l) { return l != ArchiveLayout::POD1; },
         [](FaultyArchive &m) {
             // With names in the entries, the third entry's whole name field is filled with X;
             // otherwise every byte from the third name to the block's end is.
             if (namesInTheEntries(m.layout)) {
                 m.bytes.replace(m.Entry(2), m.facts.nameFieldSize, m.facts.nameFieldSize, 'X');
                 return "entry 3: its name fills its " + std::to_string(m.facts.nameFieldSize)
                     + "-byte field without a zero byte";
             }
             // Everything from the last name to the end of the names block.
             const std::uint32_t nameAt = test::GetLE32(m.bytes, m.Entry(2) + m.facts.nameField);
             const std::uint32_t from = m.offsets.names + nameAt;
             m.bytes.replace(from, m.offsets.names + m.offsets.namesSize - from,
                             m.offsets.names + m.offsets.namesSize - from, 'X');
             return "entry 3: its name at offset " + std::to_string(nameAt)
                 + " has no zero byte before the end of the names block";
         },
         true, false},
        {"DataPastTheEnd", [](const LayoutFacts &, ArchiveLayout l) { return l != ArchiveLayout::POD1; },
         [](FaultyArchive &m) {
             const auto past = static_cast<std::uint32_t>(m.bytes.size() + 1);
             PutLE32(m.bytes, m.Entry(1) + m.facts.dataOffsetAt, past);
             return "entry 2 (SUB\\B.BIN): its data (10 bytes at offset " + std::to_string(past)
                 + ") lies outside the contents, which run from " + std::to_string(m.facts.headerSize)
                 + " to the end of the file (" + m.Size() + " bytes)";
         },
         true},
        {"DataInTheHeader", [](const LayoutFacts &, ArchiveLayout l) { return l != ArchiveLayout::POD1; },
         [](FaultyArchive &m) {
             // Offset 2 lies inside the header of every layout.
             PutLE32(m.bytes, m.Entry(0) + m.facts.dataOffsetAt, 2);
             return "entry 1 (A.BIN): its data (5 bytes at offset 2) lies outside the contents, which run "
                    "from "
                 + std::to_string(m.facts.headerSize) + " to the end of the file (" + m.Size() + " bytes)";
         },
         true},
        {"SizeThatWrapsAround", [](const LayoutFacts &, ArchiveLayout l) { return l != ArchiveLayout::POD1; },
         [](FaultyArchive &m) {
             // 0xFFFFFFFF is 4294967295, so adding any data offset passes 32 bits; setting the
             // original size too keeps both sizes equal, so the range check is what reports it.
             // Only the start of the message is given, which the test matches as a prefix.
             PutLE32(m.bytes, m.Entry(0) + m.facts.storedSizeAt, 0xFFFFFFFF);
             if (m.facts.originalSizeAt)
                 PutLE32(m.bytes, m.Entry(0) + *m.facts.originalSizeAt, 0xFFFFFFFF);
             return "entry 1 (A.BIN): its data (4294967295 bytes at offset "
                 + std::to_string(m.offsets.data[0]) + ") lies outside the contents";
         },
         true},
        {"DataOverlappingAnEntrys",
         [](const LayoutFacts &, ArchiveLayout l) { return l != ArchiveLayout::POD1; },
         [](FaultyArchive &m) {
             // Entry 2 is pointed at entry 1's data; overlap is damage but not blocking, so all
             // three entries are still listed.
             PutLE32(m.bytes, m.Entry(1) + m.facts.dataOffsetAt, m.offsets.data[0]);
             return "entry 2 (SUB\\B.BIN): its data (10 bytes at offset " + std::to_string(m.offsets.data[0])
                 + ") overlaps the data of entry 1 (A.BIN)";
         },
         false},
        {"DataOverlappingTheDirectory",
         [](const LayoutFacts &, ArchiveLayout l) { return l != ArchiveLayout::POD1; },
         [](FaultyArchive &m) {
             // Entry 1's data is pointed at the directory's start.
             PutLE32(m.bytes, m.Entry(0) + m.facts.dataOffsetAt, m.offsets.directory);
             return "entry 1 (A.BIN): its data (5 bytes at offset " + std::to_string(m.offsets.directory)
                 + ") overlaps the directory";
         },
         false},
        {"SizesThatDisagree",
         [](const LayoutFacts &f, ArchiveLayout) { return f.originalSizeAt.has_value(); },
         [](FaultyArchive &m) {
             // A.BIN is stored uncompressed with size 5, so an original size of 6 contradicts it.
             PutLE32(m.bytes, m.Entry(0) + *m.facts.originalSizeAt, 6);
             return std::string(
                 "entry 1 (A.BIN): it is not compressed, yet its stored size 5 differs from its "
                 "original size 6");
         },
         false},
        {"HeaderChecksumWrong", [](const LayoutFacts &f, ArchiveLayout) { return f.headerChecksum; },
         [](FaultyArchive &m) {
             // Flips the lowest bit of byte 9; the checksum stored at 4 is left as it was.
             m.bytes[9] ^= 1; // in the description
             const std::uint32_t stored = test::GetLE32(m.bytes, 4);
             // POD2's header checksum covers everything from offset 8 to the end, while the other
             // layouts' covers 280 bytes from 8.
             const std::uint32_t computed = m.layout == ArchiveLayout::POD2
                 ? test::SlowCrc(std::string_view(m.bytes).substr(8))
                 : test::SlowCrc(std::string_view(m.bytes).substr(8, 280));
             return "the checksum of the header (offset 4) is wrong: " + hexOfChecksum(stored)
                 + " is stored, the bytes give " + hexOfChecksum(computed);
         },
         false},
        {"EntryChecksumWrong", [](const LayoutFacts &f, ArchiveLayout) { return f.entryChecksums; },
         [](FaultyArchive &m) {
             // The first data byte of A.BIN becomes X, while its stored checksum is still that of
             // "12345".
             m.bytes[m.offsets.data[0]] = 'X';
             const std::uint32_t stored = test::SlowCrc("12345");
             if (m.layout == ArchiveLayout::POD2) // its header checksum covers the data too
                 PutLE32(m.bytes, 4, test::SlowCrc(std::string_view(m.bytes).substr(8)));
             return "entry 1 (A.BIN): the checksum of its data is wrong: " + hexOfChecksum(stored)
                 + " is stored, the bytes give " + hexOfChecksum(test::SlowCrc("X2345"));
         },
         false, true},
        {"StreamThatDoesNotInflate", [](const LayoutFacts &f, ArchiveLayout) { return f.compresses; },
         [](FaultyArchive &m) {
             // Every stored byte of the compressed third file becomes 0xFF; only the part naming
             // the entry is expected, and the cause that follows is not compared.
             m.bytes.replace(m.offsets.data[2], m.offsets.storedSizes[2], m.offsets.storedSizes[2], '\xFF');
             return std::string("entry 3 (C.TXT): ");
         },
         false, true},
    };
    return kAll;
}

struct LayoutFaultRow
{
    ArchiveLayout layout;
    std::size_t fault;
};

// Google Test calls this to print a parameter, as the layout's name and the fault's label.
void PrintTo(const LayoutFaultRow &row, std::ostream *os)
{
    *os << test::NameOf(row.layout) << ' ' << layoutFaults()[row.fault].label;
}

std::vector<LayoutFaultRow> layoutFaultRows()
{
    std::vector<LayoutFaultRow> all;
    // One row for each layout and each fault whose applies accepts it.
    for (const ArchiveLayout layout : test::kAllLayouts)
        for (std::size_t f = 0; f < layoutFaults().size(); ++f)
            if (layoutFaults()[f].applies(layoutFactsOf(layout), layout))
                all.push_back({layout, f});
    return all;
}

class SameFault : public testing::TestWithParam<LayoutFaultRow>
{
};

TEST_P(SameFault, GetsTheSameVerdictAndMessageInEveryLayout)
{
    const LayoutFault &fault = layoutFaults()[GetParam().fault];
    FaultyArchive made = makeThreeFiles(GetParam().layout);
    const std::string problem = fault.damage(made);
    test::TempDir dir;
    const std::string path = dir / "damaged.pod";
    test::WriteFile(path, made.bytes);

    ArchiveReader reader(path);
    EXPECT_EQ(reader.Readable(), !fault.blocking);
    // A fault found by the data check must not show when the reader opens; CheckData must then
    // return true, and the fault is looked for in Damage afterwards.
    if (fault.foundByDataCheck) {
        EXPECT_EQ(reader.DamageCount(), 0u) << reader.Damage().front();
        ASSERT_TRUE(reader.CheckData());
    }
    // Only a readable archive has a recognised layout to compare.
    if (!fault.blocking)
        EXPECT_EQ(reader.Header().layout, GetParam().layout);
    const std::string expected = path + ": " + problem;
    const std::vector<std::string> damage = reader.Damage();
    // Any damage line may match, and only its start is compared, so text after the expected
    // message is allowed.
    EXPECT_TRUE(std::any_of(damage.begin(), damage.end(),
                            [&](const std::string &p) { return p.starts_with(expected); }))
        << "expected: " << expected << "\nfound: " << (damage.empty() ? "none" : damage.front());
    if (fault.blocking) {
        try {
            reader.Entries();
            ADD_FAILURE() << "entries of an unreadable archive";
        } catch (const Error &error) {
            // The blocking fault's message also starts the error that Entries throws.
            EXPECT_EQ(std::string(error.what()).substr(0, expected.size()), expected);
        }
    } else {
        EXPECT_EQ(reader.Entries().size(), 3u);
    }
}

// Names each instance as layout and label joined by an underscore, for example
// POD3_HeaderCutShort.
INSTANTIATE_TEST_SUITE_P(Family, SameFault, testing::ValuesIn(layoutFaultRows()), [](const auto &info) {
    return std::string(test::NameOf(info.param.layout)) + "_" + layoutFaults()[info.param.fault].label;
});

// Data may lie anywhere after the header, in every layout, as long as it overlaps nothing: an
// entry moved after everything else is no damage.
class DataAfterEverythingElse : public testing::TestWithParam<ArchiveLayout>
{
};

TEST_P(DataAfterEverythingElse, IsSound)
{
    const ArchiveLayout layout = GetParam();
    test::MakerOptions options;
    options.checksums = false; // POD2's covers the whole file
    options.auditTrail = false; // POD2's trail follows the last data
    MadeOffsets offsets;
    std::string bytes = test::MakeArchive(layout, {{"A.BIN", "12345"}, {"B.BIN", "abc"}}, options, &offsets);
    // The old end of the file becomes entry 1's new data offset, and a copy of its five bytes is
    // appended there.
    const auto moved = static_cast<std::uint32_t>(bytes.size());
    bytes += "12345";
    PutLE32(bytes, offsets.entries[0] + layoutFactsOf(layout).dataOffsetAt, moved);
    test::TempDir dir;
    test::WriteFile(dir / "moved.pod", bytes);

    ArchiveReader reader(dir / "moved.pod");
    // No damage on opening, nor after checking every entry's data.
    EXPECT_EQ(reader.DamageCount(), 0u) << reader.Damage().front();
    ASSERT_TRUE(reader.CheckData(nullptr, DataCheckScope::EveryEntry));
    EXPECT_EQ(reader.DamageCount(), 0u) << reader.Damage().front();
    std::string data;
    // ReadContents delivers the data in pieces through the callback; joined, they must equal the
    // moved copy.
    reader.ReadContents(reader.Entries().at(0), [&](const char *b, std::size_t n) { data.append(b, n); });
    EXPECT_EQ(data, "12345");
}

INSTANTIATE_TEST_SUITE_P(Family, DataAfterEverythingElse, testing::ValuesIn(test::kAllLayouts),
                         [](const auto &info) { return std::string(test::NameOf(info.param)); });

} // namespace
} // namespace morvane
