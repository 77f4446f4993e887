// How a sound archive differs from the way this program writes its layout: what a verification
// of the exact layout (--strict) counts as problems, and an ordinary one shows as notes.
#include "archive/ArchiveReader.h"

#include "archive/LayoutTable.h"
#include "archive/LittleEndian.h"
#include "archive/PodRecords.h"
#include "archive/PodTimestamp.h"

namespace morvane {
namespace {

using Kind = ArchiveProblem::Kind;

ArchiveProblem difference(Kind what, std::uint64_t a = 0, std::uint64_t b = 0, std::uint64_t c = 0)
{
    return {what, ProblemSeverity::Difference, false, std::nullopt, 0, {a, b, c}};
}

bool isDosTimestamp(std::uint32_t stored)
{
    return stored == kStoredTimeUnknown || DecodeTimestamp(stored).has_value();
}

} // namespace

void ArchiveReader::CheckConformance()
{
    if (conformanceChecked_ || !Readable())
        return;
    conformanceChecked_ = true;
    const LayoutDescription &d = Layout();
    if (header_.layout != ArchiveLayout::POD3) {
        add(difference(Kind::OtherLayout));
        return;
    }
    const auto size = static_cast<std::uint64_t>(fileSize_);
    const auto u32 = [&](FieldPlace place) { return LoadLE32(headerBytes_.data() + place.at); };

    // The header: the marker this program leaves where the dependency records' checksum goes,
    // the records, and nothing after them.
    const std::uint32_t marker = u32(d.dependencyChecksum);
    if (header_.dependencyRecords == 0
        && marker != static_cast<std::uint32_t>(TPODHeader::kMarkerOfCompleteBuild))
        add(difference(Kind::BadMarker, marker));
    if (header_.dependencyRecords != 0)
        add(difference(Kind::DependencyRecordsPresent, header_.dependencyRecords));
    if (header_.auditRecords != 0)
        add(difference(Kind::AuditRecordsPresent, header_.auditRecords));
    const std::uint64_t namesEnd = namesStart_ + namesSize_;
    const std::uint64_t recordsEnd = namesEnd
        + std::uint64_t {d.dependencyRecordSize} * header_.dependencyRecords
        + std::uint64_t {d.auditRecordSize} * header_.auditRecords;
    if (recordsEnd < size) {
        if (header_.dependencyRecords == 0 && header_.auditRecords == 0)
            add(difference(Kind::NamesEndBeforeFileEnd, size, namesEnd));
        else
            add(difference(Kind::RecordsEndBeforeFileEnd, size, recordsEnd,
                           header_.auditRecords != 0 ? 1u : 0u));
    }

    // The entries: names one after the other from the block's start, data one after the other
    // from the header's end to the directory, times in this program's encoding.
    std::uint64_t nextName = 0;
    std::uint64_t nextData = d.headerSize;
    std::uint64_t withChecksum = 0;
    for (const ArchiveEntry &entry : entries_) {
        const std::uint32_t nameOffset = nameOffsetOf(entry);
        const auto note = [&](Kind what, std::uint64_t a = 0, std::uint64_t b = 0) {
            add({what, ProblemSeverity::Difference, false, entry.index, nameOffset, {a, b, 0}});
        };
        if (nameOffset != nextName)
            note(Kind::NameNotInOrder, nameOffset, nextName);
        nextName = std::uint64_t {nameOffset} + entry.name.size() + 1;
        if (entry.dataOffset != nextData)
            note(Kind::DataNotInOrder, entry.dataOffset, nextData);
        nextData = std::uint64_t {entry.dataOffset} + entry.storedSize;
        if (header_.times == TimeEncoding::DosPlusBias) {
            if (!isDosTimestamp(entry.time))
                note(Kind::BadTimestamp, entry.time);
        } else if (!IsUnixTimestamp(entry.time)) {
            note(Kind::TimeInNeitherEncoding, entry.time);
        }
        withChecksum += entry.checksum != 0 ? 1 : 0;
    }
    if (nextName != namesSize_)
        add(difference(Kind::NamesEndBeforeBlockEnd, namesSize_, nextName));
    if (nextData != directoryStart_)
        add(difference(Kind::DataEndsBeforeDirectory, nextData, directoryStart_));
    if (header_.times == TimeEncoding::UnixSeconds)
        add(difference(Kind::UnixTimes));

    // Checksums are all or nothing: this program stores none, other writers every one.
    const std::uint64_t count = entries_.size();
    const bool anyHeaderChecksum = u32(d.headerChecksumField) != 0 || u32(d.directoryChecksum) != 0;
    if (withChecksum < count && (withChecksum != 0 || anyHeaderChecksum))
        add(difference(Kind::EntriesWithoutChecksum, count - withChecksum, count));
}

} // namespace morvane
