#include "archive/ArchiveTarget.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include "archive/ArchiveError.h"

namespace {

const QString Masked = QStringLiteral("***");

// "postgres:" or "postgresql:" in any case: a URL, however it goes on.
bool NamesServer(const QString& text)
{
    return text.startsWith(QLatin1String("postgresql:"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("postgres:"), Qt::CaseInsensitive);
}

[[noreturn]] void Refuse(const QString& text, const std::string& reason)
{
    throw ArchiveError("--archive '" + ShownArchiveTarget(text).toStdString() + "': " + reason);
}

}  // namespace

QString ShownArchiveTarget(const QString& text)
{
    if (!NamesServer(text))
        return text;
    // Written by hand, a URL may break any rule, so no part is trusted to end where the
    // rules say: whatever could be a password is masked.
    const qsizetype schemeEnd = text.indexOf(QLatin1Char(':')) + 1;
    qsizetype authority = schemeEnd;
    while (authority < text.size() && text[authority] == QLatin1Char('/'))
        ++authority;
    QString shown = text.left(authority);
    QString rest = text.mid(authority);
    // A fragment is never sent anywhere, so it is nothing but a place to type a secret.
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    const bool fragment = hash >= 0;
    if (fragment)
        rest.truncate(hash);
    const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        // user:password@host: the user stays, everything up to the last '@' goes.
        const qsizetype colon = rest.left(at).indexOf(QLatin1Char(':'));
        if (colon >= 0)
            rest = rest.left(colon + 1) + Masked + rest.mid(at);
    } else {
        // Without an '@' a "host:word" may be a password typed where the port goes.
        static const QRegularExpression afterColon(QStringLiteral("^([^/?:]*:)[^/?]*"));
        rest.replace(afterColon, QStringLiteral("\\1") + Masked);
    }
    // Every parameter's value but the socket folder's: libpq takes several secrets as
    // parameters (password, sslpassword, ...), and an unknown one may be any of them.
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        QStringList parameters = rest.mid(question + 1).split(QLatin1Char('&'));
        for (QString& parameter : parameters) {
            const qsizetype equals = parameter.indexOf(QLatin1Char('='));
            if (equals >= 0 && parameter.left(equals) != QLatin1String("host"))
                parameter = parameter.left(equals + 1) + Masked;
        }
        rest = rest.left(question + 1) + parameters.join(QLatin1Char('&'));
    }
    return shown + rest + (fragment ? QLatin1Char('#') + Masked : QString());
}

std::string ArchiveTarget::DisplayName() const
{
    return "'" + ShownArchiveTarget(text).toStdString() + "'";
}

ArchiveTarget ParseArchiveTarget(const std::string& text)
{
    const QString target = QString::fromStdString(text);
    ArchiveTarget result;
    result.text = target;
    if (!NamesServer(target)) {
        if (target.isEmpty())
            throw ArchiveError("--archive needs a file path or a postgresql:// URL.");
        result.path = target;
        return result;
    }

    // Qt's own reasons quote the text, password and all: only our words are shown.
    if (target.contains(QLatin1Char('#')))
        Refuse(target, "a URL with a fragment ('#...') is not taken; percent-encode a '#' in a name as %23.");
    const QUrl url(target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("postgresql") && scheme != QLatin1String("postgres")) ||
        !target.mid(target.indexOf(QLatin1Char(':')) + 1).startsWith(QLatin1String("//")))
        Refuse(target, "not a valid postgresql:// URL (postgresql://user@host:port/dbname, with any special "
                       "character percent-encoded).");
    const QUrlQuery query(url);
    if (!url.password().isEmpty() || query.hasQueryItem(QStringLiteral("password")))
        Refuse(target, "the URL carries a password; give it in PGPASSWORD or ~/.pgpass instead.");
    result.kind = ArchiveTarget::Kind::Postgres;
    result.user = url.userName();
    result.host = url.host();
    if (query.hasQueryItem(QStringLiteral("host")))
        result.host = query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    for (const auto& item : query.queryItems())
        if (item.first != QLatin1String("host"))
            Refuse(target, "unknown URL parameter '" + item.first.toStdString() + "'.");
    result.port = url.port(5432);
    result.database = url.path().mid(1);
    if (result.user.isEmpty() || result.host.isEmpty() || result.database.isEmpty() ||
        result.database.contains(QLatin1Char('/')))
        Refuse(target, "a PostgreSQL archive is named postgresql://user@host:port/dbname.");
    return result;
}
