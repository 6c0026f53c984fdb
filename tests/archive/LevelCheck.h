/*
 * Two functions reduce a database to the same map type, one by aggregating the raw rows of
 * data_sets, the other by copying the rows of data_levels, and a third compares the two maps. The
 * comparison works by column name, so the names built from a prefix and a key column here must be
 * the ones LevelColumns() gives. Query errors and mismatches are reported as non-fatal test
 * failures, so a check runs on to its end.
 */
#pragma once
// The levels an archive holds against the levels worked out here, plainly, from the data sets
// it holds: each bucket's data sets sorted in the archive's key order, then counted, summed,
// ORed and ANDed one by one. Nothing of the archive's own summing is used.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "archive/DataLevels.h"

namespace LevelCheck {

// device, span, bucket start -> column name -> value
using Levels = std::map<std::tuple<int64_t, int64_t, int64_t>, std::map<std::string, int64_t>>;

// The order carries meaning: rows sort by it, time_secs must stay first because the bucket start
// is taken from it, and FromRows picks the aggregates by position.
inline const QStringList& KeyColumns()
{
    static const QStringList columns{"time_secs",      "time_msecs",     "outputs",        "inputs",
                                     "alarms",         "counter_value0", "counter_value1", "counter_value2",
                                     "counter_value3", "counter_value4", "counter_value5", "error_counter0",
                                     "error_counter1", "error_counter2"};
    return columns;
}

inline Levels FromRows(const QSqlDatabase& db)
{
    std::map<std::tuple<int64_t, int64_t, int64_t>, std::vector<std::vector<int64_t>>> groups;
    QSqlQuery rows(db);
    EXPECT_TRUE(rows.exec("SELECT device_id, " + KeyColumns().join(", ") + " FROM data_sets"))
        << rows.lastError().text().toStdString();
    while (rows.next()) {
        std::vector<int64_t> values;
        // Starts at 1 because result column 0 is device_id; values[0] is therefore time_secs.
        for (int i = 1; i <= KeyColumns().size(); ++i)
            values.push_back(rows.value(i).toLongLong());
        // Each row joins one bucket per span, its start rounded down to a multiple of the span:
        // time_secs 7325 goes to 7320 for 60 and to 7200 for 3600.
        for (const int64_t span : {60, 3600})
            groups[{rows.value(0).toLongLong(), span, values[0] - values[0] % span}].push_back(values);
    }
    Levels levels;
    for (auto& [key, members] : groups) {
        // Vectors compare element by element, so equal seconds are decided by time_msecs, then by
        // the later columns. All first_ values thus come from one row and all last_ values from
        // another, or from the same one in a bucket of one.
        std::sort(members.begin(), members.end());
        std::map<std::string, int64_t>& bucket = levels[key];
        bucket["data_sets"] = static_cast<int64_t>(members.size());
        for (int c = 0; c < KeyColumns().size(); ++c) {
            const std::string name = KeyColumns()[c].toStdString();
            bucket["first_" + name] = members.front()[c];
            bucket["last_" + name] = members.back()[c];
            // A group exists only once a row was pushed, so members[0] is there. The AND starts
            // from a real value, as starting from 0 would keep it 0: 5 and 6 give OR 7 and AND 4.
            int64_t least = members[0][c], greatest = least, sum = 0, anyOn = 0, allOn = least;
            for (const auto& member : members) {
                least = std::min(least, member[c]);
                greatest = std::max(greatest, member[c]);
                sum += member[c];
                anyOn |= member[c];
                allOn &= member[c];
            }
            if (c >= 2 && c <= 4) {  // the words of bits
                bucket["or_" + name] = anyOn;
                bucket["and_" + name] = allOn;
            } else if (c >= 5) {  // the counters
                bucket["min_" + name] = least;
                bucket["max_" + name] = greatest;
                bucket["sum_" + name] = sum;
            }
        }
    }
    return levels;
}

inline Levels Stored(const QSqlDatabase& db)
{
    Levels levels;
    QSqlQuery stored(db);
    EXPECT_TRUE(stored.exec("SELECT " + LevelColumns().join(", ") + " FROM data_levels"))
        << stored.lastError().text().toStdString();
    while (stored.next()) {
        std::map<std::string, int64_t>& bucket =
            levels[{stored.value(0).toLongLong(), stored.value(1).toLongLong(), stored.value(2).toLongLong()}];
        // The first three columns form the key and stay out of the values.
        for (int i = 3; i < LevelColumns().size(); ++i)
            bucket[LevelColumns()[i].toStdString()] = stored.value(i).toLongLong();
    }
    return levels;
}

// Every bucket stored is the one its data sets give, and no data set lacks its bucket.
inline void ExpectLevelsMatchRows(const QSqlDatabase& db)
{
    const Levels expected = FromRows(db), stored = Stored(db);
    // The loop below visits expected buckets only; the equal count is what exposes a stored bucket
    // that has no data sets.
    EXPECT_EQ(stored.size(), expected.size()) << "buckets";
    for (const auto& [key, bucket] : expected) {
        const auto found = stored.find(key);
        const std::string where = "device " + std::to_string(std::get<0>(key)) + ", span " +
                                  std::to_string(std::get<1>(key)) + ", bucket " + std::to_string(std::get<2>(key));
        if (found == stored.end()) {
            ADD_FAILURE() << "no bucket for " << where;
            continue;
        }
        EXPECT_EQ(found->second, bucket) << where;
    }
}

}  // namespace LevelCheck
