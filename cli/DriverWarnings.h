#pragma once
// Qt's SQL drivers warn on standard error in their own words and over several lines
// ("QSqlDatabasePrivate::removeDatabase: connection ... is still in use", "QPSQL: Unable to
// ..."); a run without a window says what failed itself, in one line.

// From now on drops the messages of Qt's SQL classes and drivers; every other message goes
// where it went before.
void DropSqlDriverWarnings();
