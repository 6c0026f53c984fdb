// The old archives of the upgrade tests are what the program's own steps made of each
// version on each back end: table by table, column by column, keys and indexes. A step of
// an older version edited since would no longer match the archives users have.
#include "archive/ArchiveFixture.h"
#include "archive/ArchiveSchema.h"

namespace {

class OldArchiveTest : public ArchiveFixture {
protected:
    // The schema's shape, one line per column, key, index and table kind, without names
    // the database made up.
    std::vector<std::string> Shape()
    {
        std::vector<std::string> shape;
        const auto add = [&](const QString& sql) {
            for (const std::string& line : Column(sql))
                shape.push_back(line);
        };
        if (GetParam() == Backend::Sqlite) {
            const QString tables = QStringLiteral("FROM sqlite_master m, %1 WHERE m.type = 'table'");
            add("SELECT name || CASE WHEN sql LIKE '%WITHOUT ROWID' THEN ' without rowid' ELSE '' END "
                "FROM sqlite_master WHERE type = 'table' ORDER BY name");
            add("SELECT m.name || '.' || p.cid || ' ' || p.name || ' ' || p.type || ' ' || p.\"notnull\" || ' ' || "
                "COALESCE(p.dflt_value, '') || ' ' || p.pk " +
                tables.arg("pragma_table_info(m.name) p") + " ORDER BY m.name, p.cid");
            add("SELECT * FROM (SELECT m.name || ' ' || i.\"unique\" || ' ' || i.origin || ' ' || "
                "CASE WHEN i.name LIKE 'sqlite_autoindex_%' THEN '' ELSE i.name END || ' (' || "
                "(SELECT group_concat(name, ', ') FROM pragma_index_info(i.name)) || ')' AS line " +
                tables.arg("pragma_index_list(m.name) i") + ") ORDER BY line");
            add("SELECT * FROM (SELECT m.name || '.' || f.\"from\" || ' -> ' || f.\"table\" || '.' || f.\"to\" AS line " +
                tables.arg("pragma_foreign_key_list(m.name) f") + ") ORDER BY line");
        } else {
            add("SELECT table_name || '.' || ordinal_position || ' ' || column_name || ' ' || data_type || ' ' || "
                "COALESCE(character_maximum_length::text, '') || ' ' || is_nullable || ' ' || "
                "COALESCE(column_default, '') || ' ' || is_identity FROM information_schema.columns "
                "WHERE table_schema = 'public' ORDER BY table_name, ordinal_position");
            add("SELECT conrelid::regclass || ' ' || conname || ' ' || pg_get_constraintdef(oid) FROM pg_constraint "
                "WHERE connamespace = 'public'::regnamespace ORDER BY 1");
            add("SELECT indexdef FROM pg_indexes WHERE schemaname = 'public' ORDER BY indexname");
        }
        return shape;
    }

    // A database of its own for the next version: an SQLite file, or the tables dropped.
    void Fresh(const QString& name)
    {
        if (GetParam() == Backend::Sqlite)
            UseFile(dir.filePath(name + ".db"));
        else
            Execute("DROP TABLE IF EXISTS markers, channels, data_sets, downloads, devices, archive_meta");
    }
};

TEST_P(OldArchiveTest, EachOldVersionIsWhatTheProgramsStepsMadeOfIt)
{
    const ArchiveDialect dialect = GetParam() == Backend::Sqlite ? ArchiveDialect::Sqlite : ArchiveDialect::Postgres;
    for (int version = OldArchive::FirstVersion; version < Archive::SchemaVersion; ++version) {
        SCOPED_TRACE("schema version " + std::to_string(version));
        Fresh(QStringLiteral("steps%1").arg(version));
        for (int step = 1; step <= version; ++step)
            for (const QString& statement : ArchiveSchemaStep(step, dialect))
                Execute(statement);
        const std::vector<std::string> stepped = Shape();
        ASSERT_FALSE(stepped.empty());

        Fresh(QStringLiteral("old%1").arg(version));
        Old(version);
        EXPECT_EQ(Shape(), stepped);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, OldArchiveTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace
