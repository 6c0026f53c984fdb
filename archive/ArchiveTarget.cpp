#include "archive/ArchiveTarget.h"

#include <QUrl>
#include <QUrlQuery>

#include "archive/ArchiveError.h"

std::string ArchiveTarget::DisplayName() const
{
    // A URL with a password is refused when read, so the text as given is safe to show.
    return "'" + text.toStdString() + "'";
}

ArchiveTarget ParseArchiveTarget(const std::string& text)
{
    const QString target = QString::fromStdString(text);
    ArchiveTarget result;
    result.text = target;
    if (!target.startsWith(QLatin1String("postgresql://")) && !target.startsWith(QLatin1String("postgres://"))) {
        if (target.isEmpty())
            throw ArchiveError("--archive needs a file path or a postgresql:// URL.");
        result.path = target;
        return result;
    }

    const QUrl url(target, QUrl::StrictMode);
    if (!url.isValid())
        throw ArchiveError("--archive: not a valid postgresql:// URL (" + url.errorString().toStdString() + ").");
    if (!url.password().isEmpty())
        throw ArchiveError("--archive: the URL carries a password; give it in PGPASSWORD or ~/.pgpass instead.");
    result.kind = ArchiveTarget::Kind::Postgres;
    result.user = url.userName();
    result.host = url.host();
    const QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("host")))
        result.host = query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    for (const auto& item : query.queryItems())
        if (item.first != QLatin1String("host"))
            throw ArchiveError("--archive: unknown URL parameter '" + item.first.toStdString() + "'.");
    result.port = url.port(5432);
    result.database = url.path().mid(1);
    if (result.user.isEmpty() || result.host.isEmpty() || result.database.isEmpty() ||
        result.database.contains(QLatin1Char('/')))
        throw ArchiveError("--archive: a PostgreSQL archive is named postgresql://user@host:port/dbname.");
    return result;
}
