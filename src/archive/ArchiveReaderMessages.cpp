// What the reader's problems say: one message each, made only when shown.
#include "archive/ArchiveReader.h"

#include "archive/BoundedInflater.h"
#include "archive/LayoutTable.h"
#include "archive/PodTimestamp.h"
#include "text/Cp1252.h"

#include <algorithm>
#include <cstdio>

namespace morvane {
namespace {

// Formats n bytes as two-digit uppercase hex separated by single spaces; for the bytes 0x01 and
// 0xAB it gives "01 AB", and for n of 0 an empty string.
std::string hexBytes(const unsigned char *p, std::size_t n)
{
    std::string text;
    // Room for a space, two digits and the terminating zero.
    char byte[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", p[i]);
        text += byte;
    }
    return text;
}

// Prints the low 32 bits as "0x" and eight uppercase digits, so the 11 characters with the
// terminator fit the buffer; 255 gives "0x000000FF".
std::string hex(std::uint64_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

std::string str(std::uint64_t value)
{
    return std::to_string(value);
}

// "POD2, POD3, POD4, POD5, POD6 or EPD": the layouts told by a signature.
std::string signedLayouts()
{
    // Takes the names in table order, skipping any layout whose signature is empty, which is
    // POD1's case since it is told by its structure.
    std::vector<std::string_view> names;
    for (const LayoutDescription &layout : kLayoutTable)
        if (!layout.signature.empty())
            names.push_back(layout.name);
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
    return text;
}

// "a POD3", "an EPD".
std::string withArticle(std::string_view layoutName)
{
    // Only the first letter is looked at, so any layout name starting with 'E' takes "an".
    return (layoutName.starts_with('E') ? "an " : "a ") + std::string(layoutName);
}

// Builds "entry N (name)" with N counted from 1; the index is widened to 64 bits first so that the
// largest 32-bit index still gives a correct number.
std::string labelOf(std::uint32_t index, std::optional<std::string_view> name)
{
    std::string label = "entry " + str(std::uint64_t {index} + 1);
    if (name) {
        // A label repeats in many messages; a name of any length must not make them huge.
        constexpr std::size_t kLongName = 120, kShownOfLongName = 100;
        // A 300-byte name shows its first 100 bytes, decoded from Windows-1252, then "... 300
        // bytes"; names up to 120 bytes are shown whole.
        if (name->size() > kLongName)
            label += " (" + Cp1252ToUtf8(name->substr(0, kShownOfLongName)) + "... " + str(name->size())
                + " bytes)";
        else
            label += " (" + Cp1252ToUtf8(*name) + ")";
    }
    return label;
}

// A records value of 0 means the dependency records; any other value means the audit records.
const char *recordsName(std::uint64_t which)
{
    return which == 0 ? "dependency records" : "audit records";
}

// Maps the region number stored in a problem back to its FixedRegion; a number outside the enum
// falls through to the empty name.
const char *regionName(std::uint64_t which)
{
    switch (static_cast<FixedRegion>(which)) {
    case FixedRegion::Header:
        return "header";
    case FixedRegion::Directory:
        return "directory";
    case FixedRegion::Names:
        return "names block";
    case FixedRegion::DependencyRecords:
        return "dependency records";
    case FixedRegion::AuditRecords:
        return "audit records";
    }
    return "";
}

} // namespace

// For problems recorded before the entries exist: the name is looked up by its offset in the names
// held, and nameAt's nullopt leaves the label without a name.
std::string ArchiveReader::EntryLabelAt(std::uint32_t index, std::uint32_t nameOffset) const
{
    return labelOf(index, nameAt(nameOffset));
}

std::string ArchiveReader::EntryLabel(const ArchiveEntry &entry) const
{
    return labelOf(entry.index, entry.name);
}

// Messages are built here, from the stored values, only when asked for; recording a problem keeps
// just its kind and numbers.
std::vector<std::string> ArchiveReader::Problems() const
{
    std::vector<std::string> messages;
    for (const ArchiveProblem *problem : problems_.KeptInOrder())
        messages.push_back(describe(*problem));
    return messages;
}

std::vector<std::string> ArchiveReader::Damage() const
{
    std::vector<std::string> messages;
    for (const ArchiveProblem *problem : problems_.Kept(ProblemSeverity::Damage))
        messages.push_back(describe(*problem));
    return messages;
}

// MoreProblems gives an empty string when the kept lines cover every damage found, so no extra
// line is added.
std::vector<std::string> ArchiveReader::DamageLines() const
{
    std::vector<std::string> lines = Damage();
    if (std::string more = MoreProblems(DamageCount(), lines.size()); !more.empty())
        lines.push_back(std::move(more));
    return lines;
}

// Only the first difference of each kind is described; the count of the others of that kind is
// added to its message.
std::vector<std::string> ArchiveReader::Notes() const
{
    std::vector<std::string> notes;
    // more is how many further differences of the same kind were found.
    for (const auto &[problem, more] : problems_.FirstOfEachKind(ProblemSeverity::Difference)) {
        std::string note = describe(*problem);
        if (more > 0)
            note += " (and " + str(more) + " more like it)";
        notes.push_back(std::move(note));
    }
    return notes;
}

// Turns one recorded problem into its message by kind; a, b and c mean different things for each
// kind, as the cases below use them.
std::string ArchiveReader::describe(const ArchiveProblem &p) const
{
    using Kind = ArchiveProblem::Kind;
    const std::uint64_t a = p.values[0], b = p.values[1], c = p.values[2];
    // Problems about the archive as a whole carry no entry and get an empty label.
    const std::string label = p.entry ? EntryLabelAt(*p.entry, p.nameOffset) : std::string();
    // True only for a problem about the first entry; an absent entry compares unequal to 0, so
    // whole-archive problems are not "first".
    const bool first = p.entry == 0u;
    const LayoutDescription &layout = Layout();
    // For every checksum kind, a holds the stored value and b the value computed from the bytes.
    const auto checksum = [&](const std::string &what) {
        return "the checksum of " + what + " is wrong: " + hex(a) + " is stored, the bytes give " + hex(b);
    };
    std::string what;
    switch (p.what) {
    case Kind::BadSignature: {
        // a holds up to four leading bytes, the first in its lowest byte, and b how many the file
        // has, so a two-byte file shows only two.
        unsigned char bytes[4];
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<unsigned char>(a >> (8 * i));
        what = "not an archive of the POD family: it starts with the bytes "
            + hexBytes(bytes, static_cast<std::size_t>(std::min<std::uint64_t>(b, 4)))
            + ", the signature of none of " + signedLayouts() + ", and it is not laid out as a POD1 archive";
        break;
    }
    case Kind::EmptyFile:
        what = "not an archive of the POD family: the file is empty";
        break;
    case Kind::ShortHeader:
        what = "too short for " + withArticle(layout.name) + " header: " + str(a) + " bytes, " + str(b)
            + " needed";
        break;
    case Kind::LeftByFailedBuild:
        what = "left incomplete by a failed build: its directory offset is still 0 (" + str(a)
            + " bytes of contents follow the header, no directory and no names)";
        break;
    case Kind::DirectoryInHeader:
        what = "the directory offset " + str(a) + " lies inside the " + str(layout.headerSize)
            + "-byte header";
        break;
    case Kind::DirectoryPastEnd:
        what = "the directory offset " + str(a) + " lies past the end of the file (" + str(b) + " bytes)";
        break;
    case Kind::DirectoryRunsPastEnd:
        what = "the directory of " + str(header_.entryCount) + " entries (" + str(a) + " bytes at offset "
            + str(b) + ") runs past the end of the file (" + str(c) + " bytes)";
        break;
    case Kind::NamesRunPastEnd:
        what = "the names block (" + str(a) + " bytes at offset " + str(b)
            + ") runs past the end of the file (" + str(c) + " bytes)";
        break;
    case Kind::NameOffsetOutside:
        what = label + ": its name offset " + str(a) + " lies outside the names block (" + str(b) + " bytes)";
        break;
    case Kind::NameWithoutZero:
        // In a layout that keeps names inside each entry, a is the field's size; otherwise it is
        // the name's offset in the names block.
        what = layout.names == LayoutDescription::Names::InEntry
            ? label + ": its name fills its " + str(a) + "-byte field without a zero byte"
            : label + ": its name at offset " + str(a)
                + " has no zero byte before the end of the names block";
        break;
    case Kind::DataOutsideFile:
        what = label + ": its data (" + str(a) + " bytes at offset " + str(b)
            + ") lies outside the contents, which run from " + str(c) + " to the end of the file ("
            + str(fileSize_) + " bytes)";
        break;
    case Kind::RecordsRunPastEnd:
        what = "the " + str(b) + " " + recordsName(a) + " (up to offset " + str(c)
            + ") run past the end of the file (" + str(fileSize_) + " bytes)";
        break;
    case Kind::DataOverlaps:
        what = label + ": its data (" + str(a) + " bytes at offset " + str(b) + ") overlaps the data of "
            + (c < entries_.size() ? EntryLabel(entries_[c]) : "entry " + str(c + 1));
        break;
    case Kind::DataOverlapsRegion:
        what = label + ": its data (" + str(a) + " bytes at offset " + str(b) + ") overlaps the "
            + regionName(c);
        break;
    case Kind::SizesDisagree:
        what = label + ": it is not compressed, yet its stored size " + str(a)
            + " differs from its original size " + str(b);
        break;
    case Kind::HeaderChecksumWrong:
        what = checksum("the header (offset " + str(layout.headerChecksumField.at) + ")");
        break;
    case Kind::DirectoryChecksumWrong:
        // c is the checksum the directory gives when taken together with the names block, which
        // did not match the stored value either.
        what = checksum("the directory (offset " + str(layout.directoryChecksum.at) + ")")
            + " (nor with the names block, " + hex(c) + ")";
        break;
    case Kind::DependencyChecksumWrong:
        what = checksum("the dependency records (offset " + str(layout.dependencyChecksum.at) + ")");
        break;
    case Kind::AuditChecksumWrong:
        what = checksum("the audit records (offset " + str(layout.auditChecksum.at) + ")");
        break;
    case Kind::EntryChecksumWrong:
        what = label + ": " + checksum("its data");
        break;
    case Kind::StreamCorrupt:
        // Built through InflateError so the wording matches what ReadContents throws for the same
        // fault in a stream.
        what = label + ": " + InflateError(InflateError::Kind::Corrupt, a, b).what();
        break;
    case Kind::StreamTooLong:
        what = label + ": " + InflateError(InflateError::Kind::TooLong, 0, a).what();
        break;
    case Kind::StreamTooShort:
        what = label + ": " + InflateError(InflateError::Kind::TooShort, a, b).what();
        break;
    case Kind::OtherLayout:
        what = "it is " + withArticle(layout.name)
            + " archive, read but not written by this program (it writes POD3)";
        break;
    case Kind::BadMarker:
        // The marker field shares its offset with the dependency checksum field in this layout
        // description.
        what = "the field at offset " + str(layout.dependencyChecksum.at) + " holds " + str(a) + ", not -1";
        break;
    case Kind::NameNotInOrder:
        // For the first entry the expected offset needs no explanation, since nothing comes before
        // it.
        what = label + ": its name starts at offset " + str(a) + " of the names block, not at " + str(b)
            + (first ? "" : ", right after the previous name");
        break;
    case Kind::NamesEndBeforeBlockEnd:
        what = "the names block is " + str(a) + " bytes long but its names end at " + str(b);
        break;
    case Kind::DataNotInOrder:
        // The wording tells where the expected offset comes from: the end of the header for the
        // first entry, the end of the previous entry's data otherwise.
        what = label + ": its data starts at offset " + str(a) + ", not at " + str(b)
            + (first ? ", right after the header" : ", right after the previous entry's data");
        break;
    case Kind::DataEndsBeforeDirectory:
        what = "the stored data ends at offset " + str(a) + " but the directory starts at " + str(b);
        break;
    case Kind::NamesEndBeforeFileEnd:
        what = "the file is " + str(a) + " bytes long but its names block ends at " + str(b)
            + " (directory offset + " + str(layout.entrySize) + " x entry count + names size)";
        break;
    case Kind::RecordsEndBeforeFileEnd:
        what = "the file is " + str(a) + " bytes long but its " + recordsName(c) + " end at " + str(b);
        break;
    case Kind::BadTimestamp:
        what = label + ": its timestamp " + FormatTimestamp(static_cast<std::uint32_t>(a))
            + " is not a date and time";
        break;
    case Kind::UnixTimes:
        what = "its times are Unix seconds, not this program's encoding (DOS date and time)";
        break;
    case Kind::TimeInNeitherEncoding:
        what = label + ": its time " + hex(a) + " is unknown: it decodes as neither a DOS date and time nor "
            + "Unix seconds";
        break;
    case Kind::EntriesWithoutChecksum:
        what = str(a) + " of " + str(b) + " entries carry no checksum (0): their data is not checked";
        break;
    case Kind::DependencyRecordsPresent:
        what = "it holds " + str(a) + " dependency records after the names";
        break;
    case Kind::AuditRecordsPresent:
        what = "it holds " + str(a) + " audit records after the names";
        break;
    }
    // Every message starts with the archive's path, as the header's "<archive>: <what>" promises.
    return path_ + ": " + what;
}

} // namespace morvane
