/*
 * Converts the "description|pattern" filters and default extensions that the dialogs keep into the
 * forms a Qt file dialog takes, and adds a default suffix to a typed name.
 */
#include "gui/FileDialogFilters.h"

#include <QFileInfo>
#include <QStringList>

namespace morvane {

QString QtFilter(const QString &pairs)
{
    if (pairs.isEmpty())
        return {};
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken in pairs, and a trailing description without a pattern gets "*":
    // "Text|*.txt|All" gives "Text (*.txt);;All (*)".
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QStringList patterns
            = (i + 1 < parts.size() ? parts[i + 1] : QStringLiteral("*")).split(QLatin1Char(';'));
        for (QString &pattern : patterns)
            if (pattern.trimmed() == QStringLiteral("*.*"))
                pattern = QStringLiteral("*");
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

QString DefaultSuffix(const QString &defaultExt)
{
    QString suffix = defaultExt;
    if (suffix.startsWith(QLatin1Char('*')))
        suffix.remove(0, 1);
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    // At most one leading "*" and one "." are stripped, so "*.txt" gives "txt", while "*.*" leaves
    // "*" and gives none.
    if (suffix.contains(QLatin1Char('*')) || suffix.contains(QLatin1Char('?')))
        return {};
    return suffix;
}

QString WithDefaultSuffix(const QString &path, const QString &suffix)
{
    const QFileInfo file(path);
    // A symlink keeps its name as typed even when its target is missing.
    if (suffix.isEmpty() || file.exists() || file.isSymLink() || file.fileName().contains(QLatin1Char('.')))
        return path;
    return path + QLatin1Char('.') + suffix;
}

} // namespace morvane
