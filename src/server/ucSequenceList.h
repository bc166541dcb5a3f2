#pragma once
// The run's key counters by name, in the order they were first used. The engine thread owns
// the list; the application layer adds the counters it restores on resume and saves their
// current values at every commit point.
#include "common/ucSequence.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace vx::server {

class TSequenceList {
public:
    TSequence *Find(const QString &name) const
    {
        for (const auto &e : entries_)
            if (e.first.compare(name, Qt::CaseInsensitive) == 0)
                return e.second.get();
        return nullptr;
    }
    // Adds the counter under its name; a counter of that name already held is replaced.
    TSequence &Add(const QString &name, std::unique_ptr<TSequence> sequence)
    {
        for (auto &e : entries_)
            if (e.first.compare(name, Qt::CaseInsensitive) == 0) {
                e.second = std::move(sequence);
                return *e.second;
            }
        entries_.emplace_back(name, std::move(sequence));
        return *entries_.back().second;
    }
    int Count() const { return int(entries_.size()); }
    const QString &Name(int i) const { return entries_[size_t(i)].first; }
    TSequence &At(int i) const { return *entries_[size_t(i)].second; }
    void Clear() { entries_.clear(); }

private:
    std::vector<std::pair<QString, std::unique_ptr<TSequence>>> entries_;
};

} // namespace vx::server
