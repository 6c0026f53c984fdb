#pragma once
// Markers a user puts on a download's time line ("valve replaced"): a UTC moment to the
// millisecond, as the data sets' times are kept, a short name and a note of several lines,
// and who made and last changed it, when. A window's markers are a list in time order.
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct Marker {
    // The place that keeps it numbers it (an archive's row, a file's entry); 0: not kept yet.
    int64_t id = 0;
    int64_t timeMs = 0;  // UTC, milliseconds since 1970
    QString name;        // one line, at most MaxNameLength characters
    QString note;        // free text, any lines
    int64_t createdMs = 0;
    QString createdBy;  // the user name of the system it was made on
    int64_t changedMs = 0;
    QString changedBy;

    friend bool operator==(const Marker& a, const Marker& b);
    friend bool operator!=(const Marker& a, const Marker& b) { return !(a == b); }
};

inline constexpr int MaxMarkerNameLength = 64;

// What the user writes of a marker.
struct MarkerWords {
    QString name;
    QString note;
};

// Why a marker cannot have this name ("" when it can): empty, a line break, too long.
QString MarkerNameProblem(const QString& name);
// The name of the user running this program, as the system gives it ("" when it gives none).
QString SystemUserName();

// A window's markers in time order (ties in the order of their ids).
class MarkerList {
public:
    const std::vector<Marker>& All() const { return markers_; }
    size_t Size() const { return markers_.size(); }
    bool Empty() const { return markers_.empty(); }
    const Marker& At(size_t index) const { return markers_.at(index); }

    // Replaces the list (read from where it is kept).
    void Reset(std::vector<Marker> markers);
    // Puts the marker in its place by time; returns its index.
    size_t Put(const Marker& marker);
    // The index of the marker with this id, if there is one.
    std::optional<size_t> IndexOf(int64_t id) const;
    // Replaces the marker with `marker`'s id (moved to its place by time); false when none has it.
    bool Replace(const Marker& marker);
    // Removes the marker with this id; false when none has it.
    bool Remove(int64_t id);
    // The markers from `fromMs` to `toMs` (both times included), as indexes [first, end).
    std::pair<size_t, size_t> Between(int64_t fromMs, int64_t toMs) const;

private:
    std::vector<Marker> markers_;
};
