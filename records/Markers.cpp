/*
 * Checks marker names, finds the user's name and keeps a window's markers sorted by time, then id.
 * Each change to a MarkerList leaves it in the order Earlier defines, because Between searches by
 * halving and Put looks for its place the same way. Ids follow no order in the list, so IndexOf
 * goes through it from the start.
 */
#include "records/Markers.h"

#include <QtGlobal>

#include <algorithm>
#include <tuple>

bool operator==(const Marker& a, const Marker& b)
{
    return std::tie(a.id, a.timeMs, a.name, a.note, a.createdMs, a.createdBy, a.changedMs, a.changedBy) ==
           std::tie(b.id, b.timeMs, b.name, b.note, b.createdMs, b.createdBy, b.changedMs, b.changedBy);
}

QString MarkerNameProblem(const QString& name)
{
    // Trimmed only for this test: a name of blanks is refused, but blanks around a name stay and
    // count towards its length.
    if (name.trimmed().isEmpty())
        return QStringLiteral("a marker needs a name");
    if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
        return QStringLiteral("a marker's name is one line");
    // size() counts UTF-16 units, so a character outside the basic plane takes two of the 64.
    if (name.size() > MaxMarkerNameLength)
        return QStringLiteral("a marker's name has at most %1 characters").arg(MaxMarkerNameLength);
    return {};
}

QString SystemUserName()
{
    // USERNAME on Windows, USER elsewhere; LOGNAME where a service's environment has only it.
    for (const char* variable : {"USER", "USERNAME", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name;
    }
    return {};
}

namespace {

bool Earlier(const Marker& a, const Marker& b)
{
    return std::tie(a.timeMs, a.id) < std::tie(b.timeMs, b.id);
}

}  // namespace

void MarkerList::Reset(std::vector<Marker> markers)
{
    markers_ = std::move(markers);
    std::stable_sort(markers_.begin(), markers_.end(), Earlier);
}

size_t MarkerList::Put(const Marker& marker)
{
    // The first place whose marker sorts after this one, so inserting there keeps the order.
    const auto index = std::upper_bound(markers_.begin(), markers_.end(), marker, Earlier) - markers_.begin();
    markers_.insert(markers_.begin() + index, marker);
    return static_cast<size_t>(index);
}

std::optional<size_t> MarkerList::IndexOf(int64_t id) const
{
    const auto found = std::find_if(markers_.begin(), markers_.end(), [id](const Marker& m) { return m.id == id; });
    if (found == markers_.end())
        return std::nullopt;
    return static_cast<size_t>(found - markers_.begin());
}

bool MarkerList::Replace(const Marker& marker)
{
    // Taken out and put in again rather than overwritten, since a changed time may move it. An
    // unknown id leaves the list as it was.
    if (!Remove(marker.id))
        return false;
    Put(marker);
    return true;
}

bool MarkerList::Remove(int64_t id)
{
    const auto index = IndexOf(id);
    if (!index)
        return false;
    markers_.erase(markers_.begin() + static_cast<std::ptrdiff_t>(*index));
    return true;
}

std::pair<size_t, size_t> MarkerList::Between(int64_t fromMs, int64_t toMs) const
{
    const auto first = std::lower_bound(markers_.begin(), markers_.end(), fromMs,
                                        [](const Marker& m, int64_t t) { return m.timeMs < t; });
    // Searching from `first` gives an empty range when toMs lies before fromMs. With times 100,
    // 200, 200, 300, Between(200, 200) is {1, 3}.
    const auto last = std::upper_bound(first, markers_.end(), toMs,
                                       [](int64_t t, const Marker& m) { return t < m.timeMs; });
    return {static_cast<size_t>(first - markers_.begin()), static_cast<size_t>(last - markers_.begin())};
}
