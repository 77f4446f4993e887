/*
 * Presents an ArchiveReader's directory as a Qt item model, either as a folder tree built from the
 * backslash-separated names or as one flat list. The constructor builds folders_, whose folder 0
 * is the invisible root, and maps each entry to its folder. order_ holds the directory indexes in
 * sort order, and applyFilter lays the matching ones into shown_ so that each folder's entries
 * fill one contiguous stretch, with totals per folder. Sorting, flat mode and the filter each
 * reset the model and rerun applyFilter. Model index ids hold either a directory index or a folder
 * number with kFolderBit set.
 */
#include "archivewindow/ArchiveEntryModel.h"

#include "text/CaseFolding.h"
#include "text/Cp1252.h"
#include "text/PrintableText.h"
#include "text/WildcardMask.h"

#include <QApplication>
#include <QLocale>
#include <QMimeData>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace morvane {

namespace {

// Folder rows carry this bit in their internal id; entry rows carry their directory index.
constexpr quintptr kFolderBit = quintptr(1) << (sizeof(quintptr) * 8 - 1);

// Compares two stored names as the games tell them apart: without regard to letter case.
int compareFolded(std::string_view a, std::string_view b)
{
    // "data\A" and "DATA\a" compare equal, and "abc" sorts before "ABCD" because the shorter name
    // runs out first.
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = FoldCp1252(static_cast<unsigned char>(a[i]));
        const unsigned char y = FoldCp1252(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void foldInto(std::string_view text, std::string &into)
{
    // into is resized to text's exact length, so nothing from an earlier use of a reused scratch
    // string remains.
    into.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        into[i] = static_cast<char>(FoldCp1252(static_cast<unsigned char>(text[i])));
}

std::string_view lastPart(std::string_view name)
{
    // "a\b\c.txt" gives "c.txt"; a name without a backslash is its own last part.
    const std::size_t slash = name.rfind('\\');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string_view folderPart(std::string_view name)
{
    // "a\b\c.txt" gives "a\b"; a name without a backslash lies in the root and gets an empty path.
    const std::size_t slash = name.rfind('\\');
    return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
}

QString checksumText(ChecksumState state)
{
    switch (state) {
    case ChecksumState::Absent:
        return QStringLiteral("not stored");
    case ChecksumState::NotChecked:
        return QStringLiteral("not checked");
    case ChecksumState::Matches:
        return QStringLiteral("matches");
    case ChecksumState::DoesNotMatch:
        return QStringLiteral("DOES NOT MATCH");
    case ChecksumState::NotJudged:
        return QStringLiteral("stored, not judged");
    }
    return {};
}

} // namespace

ArchiveEntryModel::ArchiveEntryModel(const ArchiveReader &reader, QObject *parent)
    : QAbstractItemModel(parent)
    , reader_(reader)
    , folderIcon_(QApplication::style()->standardIcon(QStyle::SP_DirIcon))
    , fileIcon_(QApplication::style()->standardIcon(QStyle::SP_FileIcon))
{
    // Folder 0, the root, exists even when the archive is unreadable, so rowCount and Shown work
    // on an empty model.
    folders_.emplace_back();
    // Without a readable directory, entries_ stays null and the model has no rows; sort and
    // SetChecksumStates then do nothing.
    if (reader.Readable())
        entries_ = &reader.Entries();
    if (entries_ == nullptr)
        return;
    // compressed_ becomes true as soon as any entry is compressed.
    for (const ArchiveEntry &entry : entries())
        compressed_ = compressed_ || entry.compressed != Compression::None;
    buildFolders();
    sortFolders();
    // order_ starts in directory order, which applyFilter needs before any sort has run.
    order_.resize(entries().size());
    for (std::uint32_t i = 0; i < order_.size(); ++i)
        order_[i] = i;
    applyFilter();
}

ArchiveEntryModel::~ArchiveEntryModel() = default;

void ArchiveEntryModel::buildFolders()
{
    entryFolder_.resize(entries().size());
    // A folder is found by its parent and its own name, folded: each part of a path is looked up
    // once, so that a name costs in proportion to its length, however deep it goes.
    std::unordered_map<std::string, std::uint32_t> byParentAndName;
    std::string key;
    // Names of one folder mostly follow each other: the last folder found serves them all.
    std::string_view lastPath;
    std::uint32_t lastFolder = 0;
    bool haveLast = false;
    for (std::uint32_t i = 0; i < entries().size(); ++i) {
        const std::string_view path = folderPart(entries()[i].name);
        if (!haveLast || path != lastPath) {
            lastPath = path;
            haveLast = true;
            // Each folder of the path, from the top, found or made; the deepest shown holds the
            // rest of the path as one part.
            std::uint32_t folder = 0;
            std::size_t start = 0;
            // An empty path stays at the root; otherwise the loop ends once start passes the
            // path's end. For "a\b" the parts are "a" and then "b", and a doubled backslash makes
            // a folder with an empty name.
            while (start <= path.size() && !path.empty()) {
                std::size_t end = path.find('\\', start);
                // A part that would sit at depth kDeepestFolder takes the rest of the path,
                // backslashes included.
                if (end == std::string_view::npos || folders_[folder].depth + 1 == kDeepestFolder)
                    end = path.size();
                const std::string_view part = path.substr(start, end - start);
                // The key is the parent's number as raw bytes, followed by the folded part. "Data"
                // and "DATA" under folder 3 then share one folder, while the same name under
                // another parent does not.
                key.resize(sizeof folder + part.size());
                std::memcpy(key.data(), &folder, sizeof folder);
                for (std::size_t k = 0; k < part.size(); ++k)
                    key[sizeof folder + k]
                        = static_cast<char>(FoldCp1252(static_cast<unsigned char>(part[k])));
                // The value tried is the number a new folder would get; when the key exists, found
                // holds the number it already has.
                auto [found, made] = byParentAndName.try_emplace(key, std::uint32_t(folders_.size()));
                if (made) {
                    Folder child;
                    // The first spelling met names the folder; later names that differ only in
                    // case join it.
                    child.name = part;
                    child.parent = folder;
                    child.depth = folders_[folder].depth + 1;
                    // Children are added in the order they are first met; sortFolders orders them
                    // afterwards.
                    folders_[folder].allFolders.push_back(found->second);
                    folders_.push_back(std::move(child));
                }
                folder = found->second;
                start = end + 1;
            }
            lastFolder = folder;
        }
        // Each entry's folder is kept by directory index; parent() and applyFilter read it.
        entryFolder_[i] = lastFolder;
    }
}

void ArchiveEntryModel::sortFolders()
{
    // Folder rows are ordered descending only when sorting by name descending; for every other
    // column they stay ascending by folded name.
    const bool descending = sortColumn_ == NameColumn && sortOrder_ == Qt::DescendingOrder;
    for (Folder &folder : folders_) {
        std::stable_sort(folder.allFolders.begin(), folder.allFolders.end(),
                         [this, descending](std::uint32_t a, std::uint32_t b) {
                             const int order = compareFolded(folders_[a].name, folders_[b].name);
                             return descending ? order > 0 : order < 0;
                         });
    }
}

void ArchiveEntryModel::sortEntries()
{
    const std::vector<ArchiveEntry> &all = entries();
    // Resetting to directory order before each stable sort makes ties fall back to directory
    // order, not to the previous sort's order.
    for (std::uint32_t i = 0; i < order_.size(); ++i)
        order_[i] = i;
    const auto byKey = [this](auto key) {
        const bool descending = sortOrder_ == Qt::DescendingOrder;
        std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
            // Descending order swaps the arguments instead of negating the test, which keeps the
            // stable sort's tie order.
            return descending ? key(b) < key(a) : key(a) < key(b);
        });
    };
    switch (sortColumn_) {
    case NameColumn: {
        const bool descending = sortOrder_ == Qt::DescendingOrder;
        std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
            // Names sort by the whole folded path, not by the last part that tree mode shows.
            const int order = compareFolded(all[a].name, all[b].name);
            return descending ? order > 0 : order < 0;
        });
        break;
    }
    case SizeColumn:
        byKey([&](std::uint32_t i) { return all[i].originalSize; });
        break;
    case StoredSizeColumn:
        byKey([&](std::uint32_t i) { return all[i].storedSize; });
        break;
    case ModifiedColumn: {
        // By the time the value stands for, not its stored form; times that decode to none first.
        std::vector<std::int64_t> times(all.size());
        for (std::uint32_t i = 0; i < all.size(); ++i)
            times[i] = reader_.FileTimeOf(all[i]).value_or(INT64_MIN);
        byKey([&](std::uint32_t i) { return times[i]; });
        break;
    }
    case OffsetColumn:
        byKey([&](std::uint32_t i) { return all[i].dataOffset; });
        break;
    case ChecksumColumn:
        // States given through SetChecksumStates take the place of those read with the directory;
        // states compare by their enum order.
        byKey([&](std::uint32_t i) { return checks_.empty() ? all[i].check : checks_[i]; });
        break;
    default:
        break; // directory order
    }
}

bool ArchiveEntryModel::matches(std::string_view name, std::string &scratch) const
{
    // An empty filter shows every entry.
    if (filter_.empty())
        return true;
    if (filterIsMask_) {
        // A mask without a backslash is matched against the last part only, so "*.wav" finds files
        // in any folder; a mask with a backslash must match the whole path.
        foldInto(maskTakesWholeName_ ? name : lastPart(name), scratch);
        return MaskMatches(filter_, scratch);
    }
    foldInto(name, scratch);
    // Plain text may match anywhere in the folded whole name; filter_ is already folded.
    return scratch.find(filter_) != std::string::npos;
}

void ArchiveEntryModel::applyFilter()
{
    // Every folder's shown data is rebuilt from nothing, also when switching between flat and tree
    // mode.
    for (Folder &folder : folders_) {
        folder.shownFolders.clear();
        folder.firstShown = 0;
        folder.shownCount = 0;
        folder.below = {};
    }
    shown_.clear();
    if (entries_ == nullptr)
        return;
    const std::vector<ArchiveEntry> &all = entries();
    std::string scratch;
    std::vector<bool> match(all.size());
    std::size_t matched = 0;
    for (std::uint32_t i = 0; i < all.size(); ++i) {
        if (matches(all[i].name, scratch)) {
            match[i] = true;
            ++matched;
            // In tree mode each folder first counts its own direct matches, which sizes its
            // stretch of shown_.
            if (!flat_)
                ++folders_[entryFolder_[i]].shownCount;
        }
    }
    shown_.resize(matched);
    // Flat mode lists all matches in order_ under the root alone: no folder rows appear and only
    // the root gets totals.
    if (flat_) {
        std::size_t at = 0;
        for (const std::uint32_t i : order_) {
            if (match[i])
                shown_[at++] = i;
        }
        folders_[0].shownCount = std::uint32_t(matched);
        for (const std::uint32_t i : shown_) {
            folders_[0].below.count++;
            folders_[0].below.bytes += all[i].originalSize;
        }
        return;
    }
    // Each folder's entries take one stretch of shown_, filled in the sort order.
    std::uint32_t start = 0;
    // A running sum over shownCount: counts 2, 0 and 3 give firstShown 0, 2 and 2, in a shown_ of
    // 5.
    for (Folder &folder : folders_) {
        folder.firstShown = start;
        start += folder.shownCount;
    }
    std::vector<std::uint32_t> fill(folders_.size());
    for (std::uint32_t f = 0; f < folders_.size(); ++f)
        fill[f] = folders_[f].firstShown;
    // Walking order_ puts each folder's entries in sort order within its stretch.
    for (const std::uint32_t i : order_) {
        if (!match[i])
            continue;
        const std::uint32_t folder = entryFolder_[i];
        shown_[fill[folder]++] = i;
        folders_[folder].below.count++;
        folders_[folder].below.bytes += all[i].originalSize;
    }
    // Deeper folders first, so that each adds its whole total to its parent.
    std::vector<std::uint32_t> byDepth(folders_.size());
    for (std::uint32_t f = 0; f < byDepth.size(); ++f)
        byDepth[f] = f;
    // Sorted deepest first, so each folder's total already holds all its subfolders when it is
    // added to its parent. With 4 entries in "a\b" and 1 in "a", "a" gets 5, and then the root
    // adds those 5 to its own.
    std::stable_sort(byDepth.begin(), byDepth.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return folders_[a].depth > folders_[b].depth; });
    for (const std::uint32_t f : byDepth) {
        // Only the root has no parent.
        if (folders_[f].parent == kNone)
            continue;
        Folder &parent = folders_[folders_[f].parent];
        parent.below.count += folders_[f].below.count;
        parent.below.bytes += folders_[f].below.bytes;
    }
    for (Folder &folder : folders_) {
        for (const std::uint32_t child : folder.allFolders) {
            // Folders with no matching entry anywhere below them are hidden. row is the folder's
            // place among its shown siblings, which folderIndex uses.
            if (folders_[child].below.count == 0)
                continue;
            folders_[child].row = std::uint32_t(folder.shownFolders.size());
            folder.shownFolders.push_back(child);
        }
    }
}

void ArchiveEntryModel::sort(int column, Qt::SortOrder order)
{
    // Sorting an empty model, or by an unknown column, is ignored.
    if (entries_ == nullptr || column >= ColumnCount)
        return;
    // A full reset, since rows move wholesale. sortFolders and sortEntries must both run before
    // applyFilter rebuilds shown_ from order_.
    beginResetModel();
    sortColumn_ = column;
    sortOrder_ = order;
    sortFolders();
    sortEntries();
    applyFilter();
    endResetModel();
}

void ArchiveEntryModel::SetFlat(bool flat)
{
    // An unchanged mode causes no reset.
    if (flat == flat_)
        return;
    beginResetModel();
    flat_ = flat;
    applyFilter();
    endResetModel();
}

void ArchiveEntryModel::SetFilter(const QString &text)
{
    if (text == filterText_)
        return;
    beginResetModel();
    filterText_ = text;
    // The filter is matched against the stored bytes: typed characters Windows-1252 lacks
    // become '?', which as a mask matches any one character and as text matches nothing else.
    const std::string bytes = Utf8ToCp1252(text.toStdString());
    // The filter is kept folded, the same way each name is folded before it is compared.
    foldInto(bytes, filter_);
    // A '*' or '?' makes the filter a mask, and a backslash makes that mask match whole paths:
    // "sfx\*.wav" against the path, "*.wav" against the last part.
    filterIsMask_ = filter_.find_first_of("*?") != std::string::npos;
    maskTakesWholeName_ = filter_.find('\\') != std::string::npos;
    applyFilter();
    endResetModel();
}

void ArchiveEntryModel::SetChecksumStates(std::vector<ChecksumState> states)
{
    // The states must be given one per entry; any other count leaves the earlier states in place.
    if (entries_ == nullptr || states.size() != entries().size())
        return;
    checks_ = std::move(states);
    // When checksums are the sort key, the row order can change, so a full sort runs instead of a
    // layout refresh.
    if (sortColumn_ == ChecksumColumn) {
        sort(sortColumn_, sortOrder_);
        return;
    }
    // The pair of layout signals makes views ask again for the checksum cells without a model
    // reset.
    Q_EMIT layoutAboutToBeChanged();
    Q_EMIT layoutChanged();
}

bool ArchiveEntryModel::isFolder(const QModelIndex &index) const
{
    // Folder ids have the top bit set; entry ids are plain directory indexes.
    return index.isValid() && (index.internalId() & kFolderBit) != 0;
}

std::uint32_t ArchiveEntryModel::folderAt(const QModelIndex &index) const
{
    // An invalid index stands for the root, folder 0.
    if (!index.isValid())
        return 0;
    return std::uint32_t(index.internalId() & ~kFolderBit);
}

QModelIndex ArchiveEntryModel::folderIndex(std::uint32_t folder, int column) const
{
    // The root has no row of its own; its children are the top-level rows.
    if (folder == 0)
        return {};
    // row is set by applyFilter, so it matches the current filter and mode.
    return createIndex(int(folders_[folder].row), column, quintptr(folder) | kFolderBit);
}

QModelIndex ArchiveEntryModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only the root and folder rows have children; an entry as parent gives an invalid index.
    if (row < 0 || column < 0 || column >= ColumnCount || (parent.isValid() && !isFolder(parent)))
        return {};
    const Folder &folder = folders_[folderAt(parent)];
    // Subfolders come first, then entries. With 2 shown subfolders and 3 entries, rows 0 and 1 are
    // folders and rows 2 to 4 are shown_[firstShown] to shown_[firstShown + 2].
    const auto folders = flat_ ? 0 : folder.shownFolders.size();
    if (std::size_t(row) < folders)
        return createIndex(row, column, quintptr(folder.shownFolders[std::size_t(row)]) | kFolderBit);
    const std::size_t at = std::size_t(row) - folders;
    if (at >= folder.shownCount)
        return {};
    // An entry row's id is its directory index, not its row.
    return createIndex(row, column, quintptr(shown_[folder.firstShown + at]));
}

QModelIndex ArchiveEntryModel::parent(const QModelIndex &child) const
{
    // In flat mode every row sits at the top level.
    if (!child.isValid() || flat_)
        return {};
    if (isFolder(child))
        return folderIndex(folders_[folderAt(child)].parent, 0);
    // An entry's parent is the folder buildFolders put it in.
    return folderIndex(entryFolder_[child.internalId()], 0);
}

int ArchiveEntryModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children, as Qt trees expect; entries have none.
    if (parent.column() > 0 || (parent.isValid() && !isFolder(parent)))
        return 0;
    const Folder &folder = folders_[folderAt(parent)];
    // Flat mode shows no folder rows; the root's shownCount then covers every match.
    return int((flat_ ? 0 : folder.shownFolders.size()) + folder.shownCount);
}

bool ArchiveEntryModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

int ArchiveEntryModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QString ArchiveEntryModel::displayName(std::string_view stored) const
{
    // Stored names are Windows-1252 bytes, turned into printable UTF-8 for Qt.
    return QString::fromStdString(PrintableCp1252(stored, TerminalEncoding::Utf8));
}

QVariant ArchiveEntryModel::entryData(const ArchiveEntry &entry, int column, int role) const
{
    const QLocale locale;
    if (role == Qt::TextAlignmentRole) {
        if (column == SizeColumn || column == StoredSizeColumn || column == OffsetColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    if (role == Qt::DecorationRole)
        return column == NameColumn ? QVariant(fileIcon_) : QVariant();
    // The tooltip gives the whole path, even in tree mode where the cell shows only the last part.
    if (role == Qt::ToolTipRole && column == NameColumn)
        return displayName(entry.name);
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case NameColumn:
        return displayName(flat_ ? entry.name : lastPart(entry.name));
    case SizeColumn:
        return locale.toString(qulonglong(entry.originalSize));
    case StoredSizeColumn:
        return locale.toString(qulonglong(entry.storedSize));
    case ModifiedColumn:
        return QString::fromStdString(reader_.FormatTime(entry));
    case OffsetColumn:
        return locale.toString(qulonglong(entry.dataOffset));
    case ChecksumColumn:
        return checksumText(checks_.empty() ? entry.check : checks_[entry.index]);
    default:
        return {};
    }
}

QVariant ArchiveEntryModel::folderData(const Folder &folder, int column, int role) const
{
    if (role == Qt::DecorationRole)
        return column == NameColumn ? QVariant(folderIcon_) : QVariant();
    if (role == Qt::TextAlignmentRole)
        return column == SizeColumn ? QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    // The tooltip counts matching entries anywhere below the folder, taken from its totals.
    if (role == Qt::ToolTipRole && column == NameColumn)
        return QStringLiteral("%1 entries").arg(QLocale().toString(qulonglong(folder.below.count)));
    if (role != Qt::DisplayRole)
        return {};
    if (column == NameColumn)
        return displayName(folder.name);
    // A folder's size is the original bytes of all matching entries below it.
    if (column == SizeColumn)
        return QLocale().toString(qulonglong(folder.below.bytes));
    return {};
}

QVariant ArchiveEntryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (isFolder(index))
        return folderData(folders_[folderAt(index)], index.column(), role);
    // Entry ids index the directory directly.
    return entryData(entries()[index.internalId()], index.column(), role);
}

QVariant ArchiveEntryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return QStringLiteral("Name");
    case SizeColumn:
        return QStringLiteral("Size");
    case StoredSizeColumn:
        return QStringLiteral("Stored size");
    case ModifiedColumn:
        return QStringLiteral("Modified");
    case OffsetColumn:
        return QStringLiteral("Offset");
    case ChecksumColumn:
        return QStringLiteral("Checksum");
    default:
        return {};
    }
}

Qt::ItemFlags ArchiveEntryModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Rows can be dragged only once SetDragFiles has given a maker.
    if (makeDragFiles_)
        flags |= Qt::ItemIsDragEnabled;
    // Entries never have children, and the flag tells the view so.
    if (!isFolder(index))
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

void ArchiveEntryModel::collectBelow(std::uint32_t folder, std::vector<std::uint32_t> &into) const
{
    const Folder &f = folders_[folder];
    // The folder's direct entries come from its stretch of shown_, and shown subfolders are added
    // recursively. In flat mode the root's stretch already holds every match.
    into.insert(into.end(), shown_.begin() + f.firstShown, shown_.begin() + f.firstShown + f.shownCount);
    if (flat_)
        return;
    for (const std::uint32_t child : f.shownFolders)
        collectBelow(child, into);
}

std::vector<std::uint32_t> ArchiveEntryModel::EntriesOf(const QModelIndexList &indexes) const
{
    std::vector<std::uint32_t> found;
    for (const QModelIndex &index : indexes) {
        // Only Name-column indexes count, so a row selected across all columns is taken once;
        // indexes from another model are ignored.
        if (!index.isValid() || index.model() != this || index.column() != NameColumn)
            continue;
        if (isFolder(index))
            collectBelow(folderAt(index), found);
        else
            found.push_back(std::uint32_t(index.internalId()));
    }
    // A folder and an entry inside it may both be selected; sorting and dropping duplicates gives
    // each entry once, in directory order.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

ArchiveEntryModel::Totals ArchiveEntryModel::TotalsOf(const std::vector<std::uint32_t> &indexes) const
{
    Totals totals;
    for (const std::uint32_t i : indexes) {
        totals.count++;
        totals.bytes += entries()[i].originalSize;
    }
    return totals;
}

ArchiveEntryModel::Totals ArchiveEntryModel::Shown() const
{
    // The root's totals cover every entry the filter shows, in both modes.
    return folders_[0].below;
}

const ArchiveEntry *ArchiveEntryModel::EntryAt(const QModelIndex &index) const
{
    // Folders, invalid indexes and indexes from other models give nullptr.
    if (!index.isValid() || index.model() != this || isFolder(index))
        return nullptr;
    return &entries()[index.internalId()];
}

std::string ArchiveEntryModel::FolderPathAt(const QModelIndex &index) const
{
    if (!isFolder(index))
        return {};
    std::string path;
    // Joins folder names up to the root. Folder "b" under "a" gives "a\b", each spelled as it was
    // first met.
    for (std::uint32_t f = folderAt(index); f != 0; f = folders_[f].parent)
        path = std::string(folders_[f].name) + (path.empty() ? "" : "\\") + path;
    return path;
}

void ArchiveEntryModel::SetDragFiles(DragFileMaker makeDragFiles)
{
    makeDragFiles_ = std::move(makeDragFiles);
}

QStringList ArchiveEntryModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData *ArchiveEntryModel::mimeData(const QModelIndexList &indexes) const
{
    // With no maker there is no drag data.
    if (!makeDragFiles_)
        return nullptr;
    // roots holds the stored path of each dragged entry and of each dragged folder.
    std::vector<std::string> roots;
    for (const QModelIndex &index : indexes) {
        if (index.column() != NameColumn)
            continue;
        if (const ArchiveEntry *entry = EntryAt(index))
            roots.emplace_back(entry->name);
        else if (isFolder(index))
            roots.push_back(FolderPathAt(index));
    }
    // A row inside a dragged folder comes with the folder.
    std::unordered_set<std::string> folded;
    std::string scratch;
    for (const std::string &root : roots) {
        foldInto(root, scratch);
        folded.insert(scratch);
    }
    std::vector<std::string> outer;
    std::unordered_set<std::string> taken;
    for (const std::string &root : roots) {
        foldInto(root, scratch);
        bool inside = false;
        // Every prefix that ends before a backslash is tried. "data\sfx\a.wav" is dropped when
        // "DATA" or "data\sfx" is itself dragged.
        for (std::size_t slash = scratch.find('\\'); slash != std::string::npos && !inside;
             slash = scratch.find('\\', slash + 1))
            inside = folded.count(scratch.substr(0, slash)) != 0;
        // Roots that are equal but for letter case are taken once, the first one kept.
        if (!inside && taken.insert(scratch).second)
            outer.push_back(root);
    }
    // The maker gets every entry under the selection and only the outermost roots; an empty URL
    // list gives no drag data.
    const QList<QUrl> urls = makeDragFiles_(EntriesOf(indexes), outer);
    if (urls.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}

Qt::DropActions ArchiveEntryModel::supportedDragActions() const
{
    // Dragged entries are offered for copying only.
    return Qt::CopyAction;
}

} // namespace morvane
