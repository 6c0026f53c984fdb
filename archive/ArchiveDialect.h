#pragma once
// The SQL an archive's back end speaks.

enum class ArchiveDialect { Sqlite, Postgres };
