#pragma once
// Where an archive lives: a file (SQLite) or a PostgreSQL database named by a URL.
#include <optional>
#include <string>

#include <QString>

struct ArchiveTarget {
    enum class Kind { SqliteFile, Postgres } kind = Kind::SqliteFile;
    QString path;  // SqliteFile
    // Postgres: host may be a folder (a Unix socket's directory), as libpq takes it.
    QString user, host, database;
    int port = 5432;
    QString text;  // as given

    // The target as users may see it: never a password.
    std::string DisplayName() const;
};

// "postgresql://user@host:port/dbname" (or "postgres://", the scheme in any case;
// "?host=/folder" names a socket directory, as libpq reads it) or else a file path. Every
// text that starts "postgres:" or "postgresql:" is taken for a URL, never for a file. A URL
// that carries a password is refused: the password belongs in PGPASSWORD or ~/.pgpass, not
// on a command line. Throws ArchiveError with the reason, the target shown masked.
ArchiveTarget ParseArchiveTarget(const std::string& text);

// The target as a message may show it: in a URL, whatever could be a password is "***",
// however malformed the URL is. A file path is shown as given.
QString ShownArchiveTarget(const QString& text);
