#include "cli/DriverWarnings.h"

#include <QString>
#include <QtGlobal>

namespace {

QtMessageHandler previousHandler = nullptr;

bool FromSql(const QMessageLogContext& context, const QString& message)
{
    // Newer Qt logs under categories; older drivers' plain qWarning lines start with the
    // class or driver that wrote them.
    if (context.category && qstrncmp(context.category, "qt.sql", 6) == 0)
        return true;
    for (const char* prefix : {"QSqlDatabase", "QSqlQuery", "QSqlResult", "QPSQL", "QSQLITE", "QSQLite"})
        if (message.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg && FromSql(context, message))
        return;
    previousHandler(type, context, message);
}

}  // namespace

void DropSqlDriverWarnings()
{
    // Qt hands back its default handler when none was installed before.
    previousHandler = qInstallMessageHandler(&Handle);
}
